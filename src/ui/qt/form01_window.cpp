#include "ui/qt/form01_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "ui/form01_layout.h"
#include "ui/qt/caption_frame.h"
#include "ui/qt/file_list_widget.h"
#include "ui/qt/fit_text.h"
#include "ui/qt/font_fallback.h"
#include "ui/qt/message_box.h"
#include "ui/qt/path_text.h"
#include "ui/qt/platform_drives.h"
#include "ui/qt/waveform_window.h"

namespace memmerge::ui::qt {
namespace {

constexpr int kInvertIndicatorTwips = 165;

QColor ColourOf(const Rgb& rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

Qt::Alignment AlignmentOf(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Left:
      return Qt::AlignLeft | Qt::AlignVCenter;
    case TextAlignment::Centre:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case TextAlignment::Right:
      return Qt::AlignRight | Qt::AlignVCenter;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

QLabel* MakeLabel(const ControlLayout& row, QWidget* parent) {
  auto* label = new QLabel(QString::fromStdString(row.caption), parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(AlignmentOf(row.alignment));
  QPalette palette = label->palette();
  if (row.fore_colour) palette.setColor(QPalette::WindowText, ColourOf(*row.fore_colour));
  if (row.back_colour) {
    palette.setColor(QPalette::Window, ColourOf(*row.back_colour));
    label->setAutoFillBackground(true);
  }
  label->setPalette(palette);
  if (row.border) {
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    label->setIndent(2);
  }
  return label;
}

}  // namespace

Form01Window::Form01Window(Form01& form, std::function<void()> end_program)
    : form_(form), end_program_(std::move(end_program)) {
  if (!end_program_) end_program_ = [] { QCoreApplication::quit(); };
  setObjectName(QStringLiteral("Form01"));
  dpi_ = logicalDpiX();
  const WindowLayout& window = Form01WindowLayout();
  setWindowTitle(QString::fromStdString(window.caption));
  setFont(WindowFont(window.font));
  setFixedSize(TwipsToPixels(window.client_width, dpi_), TwipsToPixels(window.client_height, dpi_));

  const auto drives = PlatformDrives();
  for (int s = 0; s < kSides; ++s) form_.Drive1(s).SetDrives(drives, VolumeOf(form_.Dir1(s).path(), drives));

  Build();
  ConnectPreviews();

  form_.SetMessageBoxHandler(
      [this](const std::string& text, const std::string& title) { ShowModalMessage(this, text, title); });
  Form01::MergeRunHooks hooks;
  hooks.process_pending_events = [] { QCoreApplication::processEvents(); };
  hooks.repaint = [this] { repaint(); };
  form_.SetMergeRunHooks(std::move(hooks));
  form_.SetEndHandler([this] { EndProgram(); });
  bindings_.Watch(form_, [this] { ShowWindowState(); });
}

Form01Window::~Form01Window() {
  form_.SetMessageBoxHandler({});
  form_.SetMergeRunHooks({});
  form_.SetEndHandler({});
  if (wait_cursor_) QApplication::restoreOverrideCursor();
}

QString Form01Window::ObjectName(const std::string& name, std::optional<int> index) {
  QString text = QString::fromStdString(name);
  if (index) text += QLatin1Char('_') + QString::number(*index);
  return text;
}

QWidget* Form01Window::ControlWidget(const std::string& name, std::optional<int> index) const {
  const auto found = widgets_.find(ObjectName(name, index));
  return found == widgets_.end() ? nullptr : found->second;
}

void Form01Window::Build() {
  for (const ControlLayout& row : Form01Layout()) {
    QWidget* parent = row.container.empty() ? this : ControlWidget(row.container, row.container_index);
    QWidget* widget = MakeWidget(row, parent);
    widget->setObjectName(ObjectName(row.name, row.index));
    widget->setFont(WindowFont(row.font));
    const PixelRect rect = PixelRectOf(row, dpi_);
    widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
    widget->setVisible(row.visible);
    if (auto* label = qobject_cast<QLabel*>(widget)) FitLabelText(label);
    if (auto* check = qobject_cast<QCheckBox*>(widget)) FitCheckBoxText(check);
    widgets_[widget->objectName()] = widget;
    // Static captions are not part of the model: they keep the table's text.
    if (Control* control = form_.FindControl(row.name, row.index)) Bind(row, widget, *control);
  }
}

QWidget* Form01Window::MakeWidget(const ControlLayout& row, QWidget* parent) {
  const QString caption = QString::fromStdString(row.caption);
  switch (row.kind) {
    case LayoutKind::Label:
    case LayoutKind::ValueLabel:
      return MakeLabel(row, parent);
    case LayoutKind::TextBox:
      return new QLineEdit(caption, parent);
    case LayoutKind::CheckBox: {
      auto* check = new QCheckBox(caption, parent);
      if (caption.isEmpty()) {
        // An invert box is as narrow as the indicator the style draws: a slightly
        // smaller indicator keeps all four of its edges inside the box.
        const int side = TwipsToPixels(kInvertIndicatorTwips, dpi_);
        check->setStyleSheet(QStringLiteral("QCheckBox { padding-left: 1px; } QCheckBox::indicator { width: %1px; "
                                            "height: %1px; }")
                                 .arg(side));
      }
      return check;
    }
    case LayoutKind::CommandButton:
      return new QPushButton(caption, parent);
    case LayoutKind::Frame:
      return new CaptionFrame(caption, parent);
    case LayoutKind::DriveList:
      return new QComboBox(parent);
    case LayoutKind::DirectoryList: {
      auto* tree = new QTreeWidget(parent);
      tree->setHeaderHidden(true);
      tree->setRootIsDecorated(false);
      tree->setItemsExpandable(false);
      tree->setIndentation(8);
      return tree;
    }
    case LayoutKind::FileList: {
      auto* files = new FileListWidget(parent);
      files->setSortingEnabled(true);
      return files;
    }
  }
  return new QWidget(parent);
}

void Form01Window::Bind(const ControlLayout& row, QWidget* widget, Control& control) {
  if (auto* label = dynamic_cast<ui::Label*>(&control)) {
    bindings_.Bind(static_cast<QLabel*>(widget), *label, row, dpi_);
  } else if (auto* box = dynamic_cast<ui::TextBox*>(&control)) {
    bindings_.Bind(static_cast<QLineEdit*>(widget), *box);
  } else if (auto* check = dynamic_cast<ui::CheckBox*>(&control)) {
    bindings_.Bind(static_cast<QCheckBox*>(widget), *check);
  } else if (auto* button = dynamic_cast<ui::CommandButton*>(&control)) {
    bindings_.Bind(static_cast<QPushButton*>(widget), *button);
  } else if (auto* drives = dynamic_cast<ui::DriveList*>(&control)) {
    bindings_.Bind(static_cast<QComboBox*>(widget), *drives);
  } else if (auto* directories = dynamic_cast<ui::DirectoryList*>(&control)) {
    bindings_.Bind(static_cast<QTreeWidget*>(widget), *directories);
  } else if (auto* files = dynamic_cast<ui::FileList*>(&control)) {
    bindings_.Bind(static_cast<QListWidget*>(widget), *files);
  } else {
    // A frame: its caption never changes.
    bindings_.Watch(control, [widget, &control] { widget->setEnabled(control.enabled()); });
  }
}

void Form01Window::ConnectPreviews() {
  for (int s = 0; s < kSides; ++s) {
    auto* files = static_cast<QListWidget*>(ControlWidget("File1", s));
    // The first click of the double click has already selected the file into the side.
    connect(files, &QListWidget::itemDoubleClicked, this,
            [this, s](QListWidgetItem* item) { OpenPreview(form_.File1(s).path() / item->text().toStdString()); });
    ControlWidget("InFileName", s)->installEventFilter(this);
  }
  QWidget* status = ControlWidget("StatusLine");
  status->installEventFilter(this);
  bindings_.Watch(form_.StatusLine(), [this, status] {
    const std::filesystem::path& merged = form_.last_merged_file();
    status->setToolTip(merged.empty() ? QString()
                                      : QStringLiteral("ダブルクリックで波形表示: ") + TextOf(merged.filename()));
  });
}

bool Form01Window::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonDblClick) return QWidget::eventFilter(watched, event);
  if (watched == ControlWidget("StatusLine")) {
    if (!form_.last_merged_file().empty()) OpenPreview(form_.last_merged_file());
    return true;
  }
  for (int s = 0; s < kSides; ++s) {
    if (watched != ControlWidget("InFileName", s)) continue;
    const std::string& name = form_.InFileName(s).caption();
    if (!name.empty()) OpenPreview(form_.side_directory(s) / name);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void Form01Window::OpenPreview(const std::filesystem::path& path) { OpenWaveformPreview(path, this); }

void Form01Window::ShowWindowState() {
  const std::pair<float, float> place{form_.left(), form_.top()};
  if (placed_at_ != place) {
    placed_at_ = place;
    // Twips relative to the screen, rounded to whole pixels: -2 twips is the corner.
    move(TwipsToPixels(static_cast<int>(place.first), dpi_), TwipsToPixels(static_cast<int>(place.second), dpi_));
  }
  if (form_.visible() && !isVisible() && !ending_) show();

  const bool wait = form_.mouse_pointer() == kHourglass;
  if (wait && !wait_cursor_) QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!wait && wait_cursor_) QApplication::restoreOverrideCursor();
  wait_cursor_ = wait;
}

void Form01Window::closeEvent(QCloseEvent* event) {
  event->accept();
  if (!ending_) form_.Form_Unload();
}

void Form01Window::EndProgram() {
  ending_ = true;
  close();
  end_program_();
}

}  // namespace memmerge::ui::qt
