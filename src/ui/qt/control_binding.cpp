/*
 * Connects Qt widgets to model controls in both directions. Watch runs each sync lambda once and
 * registers it with the control, so the widget follows the model, while Qt signals forward the
 * user's actions to the model's setters. The destructor unregisters every token, so no lambda
 * holding widget pointers runs after the bindings are gone. Where a sync sets a value, either
 * signals are blocked or the connected signal is one the program's own setters do not emit
 * (textEdited, clicked, activated, itemClicked), so a change from the model is not sent back as a
 * user action.
 */
#include "ui/qt/control_binding.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "ui/qt/caption_frame.h"
#include "ui/qt/file_list_widget.h"
#include "ui/qt/fit_text.h"
#include "ui/qt/path_text.h"

namespace memmerge::ui::qt {
namespace {

// Item data role that holds a tree entry's full path, so that opening an entry does not depend on
// its displayed name.
constexpr int kPathRole = Qt::UserRole;

// Sets the text only when it differs, so a notification that leaves the caption as it was does not
// set it again.
void SetTextIfOther(QLabel* widget, const QString& text) {
  if (widget->text() != text) widget->setText(text);
}

}  // namespace

Bindings::~Bindings() {
  for (auto& [observed, token] : observations_) observed->Unobserve(token);
}

void Bindings::Watch(Observable& observed, std::function<void()> sync) {
  // sync runs before it is moved into Observe, because the move leaves the local empty.
  sync();
  observations_.emplace_back(&observed, observed.Observe(std::move(sync)));
}

void Bindings::Bind(QLabel* widget, ui::Label& label, const ControlLayout& layout, double dpi) {
  Watch(label, [widget, &label, &layout, dpi] {
    const QString text = QString::fromStdString(label.caption());
    SetTextIfOther(widget, text);
    widget->setEnabled(label.enabled());
    // SizedRect is given the text's pixel width, so a label whose width follows its text is sized
    // to it.
    const PixelRect rect = SizedRect(layout, widget->fontMetrics().horizontalAdvance(text), dpi);
    widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
    // Only a label of fixed size has its font narrowed to fit; a label that is sized to its text
    // already fits.
    if (layout.auto_size == AutoSize::None) FitLabelText(widget);
    widget->setVisible(label.visible());
    // repaint rather than update paints at once, since long work that shows its progress in labels
    // leaves no events to run.
    if (widget->isVisible()) widget->repaint();
  });
}

void Bindings::Bind(QLineEdit* widget, ui::TextBox& box) {
  Watch(box, [widget, &box] {
    const QString text = QString::fromStdString(box.text());
    if (widget->text() != text) widget->setText(text);
    widget->setEnabled(box.enabled());
  });
  // textEdited, unlike textChanged, is not emitted by setText, so the sync above does not write
  // back to the model.
  QObject::connect(widget, &QLineEdit::textEdited, widget,
                   [&box](const QString& text) { box.SetText(text.toStdString()); });
}

void Bindings::Bind(QCheckBox* widget, ui::CheckBox& box) {
  Watch(box, [widget, &box] {
    // Any value other than 1 shows as unchecked.
    widget->setChecked(box.value() == 1);
    widget->setEnabled(box.enabled());
  });
  QObject::connect(widget, &QCheckBox::clicked, widget, [&box](bool checked) { box.SetValue(checked ? 1 : 0); });
}

void Bindings::Bind(QPushButton* widget, ui::CommandButton& button) {
  Watch(button, [widget, &button] { widget->setEnabled(button.enabled()); });
  QObject::connect(widget, &QPushButton::clicked, widget, [&button] { button.Click(); });
}

void Bindings::Bind(QComboBox* widget, ui::DriveList& list) {
  Watch(list, [widget, &list] {
    QStringList drives;
    for (const auto& drive : list.drives()) drives << TextOf(drive);
    QStringList shown;
    for (int i = 0; i < widget->count(); ++i) shown << widget->itemText(i);
    // The entries are rebuilt only when they differ from those shown.
    if (shown != drives) {
      const QSignalBlocker quiet(widget);
      widget->clear();
      widget->addItems(drives);
    }
    const QSignalBlocker quiet(widget);
    // indexOf gives -1 when the model's drive is not listed, which leaves the combo box with no
    // current item.
    widget->setCurrentIndex(static_cast<int>(drives.indexOf(TextOf(list.drive()))));
    widget->setEnabled(list.enabled());
  });
  QObject::connect(widget, &QComboBox::activated, widget,
                   [widget, &list](int index) { list.SetDrive(PathOf(widget->itemText(index))); });
}

void Bindings::Bind(QComboBox* widget, ui::ComboBox& box) {
  {
    // Entries are added once, before watching, so each later sync only moves the current index;
    // signals are blocked so that adding them reports no choice.
    const QSignalBlocker quiet(widget);
    for (const std::string& entry : box.entries()) widget->addItem(QString::fromStdString(entry));
  }
  Watch(box, [widget, &box] {
    const QSignalBlocker quiet(widget);
    widget->setCurrentIndex(box.list_index());
    widget->setEnabled(box.enabled());
  });
  QObject::connect(widget, &QComboBox::activated, widget, [&box](int index) { box.SetListIndex(index); });
}

void Bindings::Bind(QTreeWidget* widget, ui::DirectoryList& list) {
  // Remembers the directory the tree shows; being shared, it survives across calls of the copied
  // lambda.
  auto shown = std::make_shared<std::filesystem::path>();
  Watch(list, [widget, &list, shown] {
    widget->setEnabled(list.enabled());
    // A tree that has items and already shows the model's path is left alone, so a notification
    // that changes only the enabled state neither rebuilds nor collapses it.
    if (widget->topLevelItemCount() != 0 && *shown == list.path()) return;
    *shown = list.path();
    const QSignalBlocker quiet(widget);
    widget->clear();
    const QIcon open = widget->style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = widget->style()->standardIcon(QStyle::SP_DirClosedIcon);
    QTreeWidgetItem* last_open = nullptr;
    for (const DirectoryEntry& entry : DirectoryEntries(list.path())) {
      // Each entry becomes a child of the most recent open entry, or a top-level item before any,
      // so open entries nest as a chain and each closed one hangs under the open entry listed
      // before it.
      auto* item = last_open ? new QTreeWidgetItem(last_open) : new QTreeWidgetItem(widget);
      item->setText(0, TextOf(std::filesystem::path(entry.name)));
      item->setIcon(0, entry.open ? open : closed);
      item->setData(0, kPathRole, TextOf(entry.path));
      if (entry.open) last_open = item;
    }
    widget->expandAll();
    // The last open entry is made current and scrolled into view.
    if (last_open) {
      widget->setCurrentItem(last_open);
      widget->scrollToItem(last_open);
    }
  });
  // The list is rebuilt when the path changes: open the directory once the view is
  // done with the item that was activated.
  QObject::connect(widget, &QTreeWidget::itemActivated, widget, [widget, &list](QTreeWidgetItem* item, int) {
    // The path is read out now, while the item still exists; the queued call carries a copy.
    const std::filesystem::path path = PathOf(item->data(0, kPathRole).toString());
    QMetaObject::invokeMethod(
        widget, [&list, path] { list.SetPath(path); }, Qt::QueuedConnection);
  });
}

void Bindings::Bind(FileListWidget* widget, ui::FileList& list) {
  auto names = std::make_shared<std::vector<std::string>>();
  auto path = std::make_shared<std::filesystem::path>();
  Watch(list, [widget, &list, names, path] {
    widget->setEnabled(list.enabled());
    const QSignalBlocker quiet(widget);
    // The count check also rebuilds a widget whose item count no longer matches the cached names,
    // even though names and path are unchanged.
    if (*names != list.names() || *path != list.path() || widget->count() != static_cast<int>(names->size())) {
      *names = list.names();
      *path = list.path();
      widget->clear();
      for (const std::string& name : *names) widget->addItem(QString::fromStdString(name));
    }
    const auto found = widget->findItems(QString::fromStdString(list.file_name()), Qt::MatchExactly);
    // An empty file name, or one not in the list, clears both the current row and the selection,
    // so no stale highlight remains.
    if (list.file_name().empty() || found.isEmpty()) {
      widget->setCurrentRow(-1);
      widget->clearSelection();
    } else {
      widget->setCurrentItem(found.front());
    }
  });
  // Clicks and keyboard moves share one handler, so the model takes a move made with the arrow
  // keys as a click on that name.
  const auto click = [&list](QListWidgetItem* item) { list.Click(item->text().toStdString()); };
  QObject::connect(widget, &QListWidget::itemClicked, widget, click);
  widget->OnKeyboardMove(click);
}

void Bindings::Bind(CaptionFrame* widget, ui::Frame& frame) {
  // Only the enabled state follows the model; the caption is fixed when the frame is built.
  Watch(frame, [widget, &frame] { widget->setEnabled(frame.enabled()); });
}

}  // namespace memmerge::ui::qt
