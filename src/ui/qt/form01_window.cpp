/*
 * Builds a Qt window that draws a Form01 model. The constructor sizes the window from its layout
 * and fills the drive lists. It then walks the controls once with WidgetBuilder, which makes,
 * places, fits and binds one widget per control and records it in widgets_ for later lookups. It
 * also lends the model its message box, run report, merge-run and end handlers, and the destructor
 * clears them again. Double clicks on the file lists, the file name boxes and the status line open
 * waveform previews over the exit button. A watch on the model moves the window, shows it and
 * switches the wait cursor.
 */
#include "ui/qt/form01_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include "base/platform/platform.h"
#include "ui/form01_layout.h"
#include "ui/qt/fit_text.h"
#include "ui/qt/font_fallback.h"
#include "ui/qt/message_box.h"
#include "ui/qt/path_text.h"
#include "ui/qt/run_report_window.h"
#include "ui/qt/waveform_window.h"
#include "ui/view_actions.h"
#include "ui/window_icon.h"

namespace memmerge::ui::qt {
namespace {

// Side of the indicator drawn for a check box without a caption, in twips, converted to pixels at
// the window's dpi.
constexpr int kInvertIndicatorTwips = 165;

QColor ColourOf(const Rgb& rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

// Every case centres vertically; the return after the switch covers a value outside the three
// enumerators by falling back to left.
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

// The unnamed double is the dpi that every overload takes, so WidgetBuilder can call MakeWidget
// the same way for each control. A colour is set only when the row gives one, and a back colour
// also needs auto-fill, or the palette's Window colour would not be painted.
QLabel* MakeWidget(const ui::Label& model, const ControlLayout& row, QWidget* parent, double) {
  auto* label = new QLabel(QString::fromStdString(model.caption()), parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(AlignmentOf(row.alignment));
  QPalette palette = label->palette();
  if (row.fore_colour) palette.setColor(QPalette::WindowText, ColourOf(*row.fore_colour));
  if (row.back_colour) {
    palette.setColor(QPalette::Window, ColourOf(*row.back_colour));
    label->setAutoFillBackground(true);
  }
  label->setPalette(palette);
  // A bordered label gets a one-pixel plain box and a small indent, so its text keeps clear of the
  // line.
  if (row.border) {
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    label->setIndent(2);
  }
  return label;
}

QLineEdit* MakeWidget(const ui::TextBox& box, const ControlLayout&, QWidget* parent, double) {
  return new QLineEdit(QString::fromStdString(box.text()), parent);
}

QCheckBox* MakeWidget(const ui::CheckBox& box, const ControlLayout&, QWidget* parent, double dpi) {
  auto* check = new QCheckBox(QString::fromStdString(box.caption()), parent);
  if (box.caption().empty()) {
    // An invert box is as narrow as the indicator the style draws: a slightly smaller
    // indicator keeps all four of its edges inside the box.
    const int side = TwipsToPixels(kInvertIndicatorTwips, dpi);
    check->setStyleSheet(
        QStringLiteral("QCheckBox { padding-left: 1px; } QCheckBox::indicator { width: %1px; height: %1px; }")
            .arg(side));
  }
  return check;
}

QPushButton* MakeWidget(const ui::CommandButton& button, const ControlLayout&, QWidget* parent, double) {
  return new QPushButton(QString::fromStdString(button.caption()), parent);
}

CaptionFrame* MakeWidget(const ui::Frame& frame, const ControlLayout&, QWidget* parent, double) {
  return new CaptionFrame(QString::fromStdString(frame.caption()), parent);
}

QComboBox* MakeWidget(const ui::DriveList&, const ControlLayout&, QWidget* parent, double) {
  return new QComboBox(parent);
}

QComboBox* MakeWidget(const ui::ComboBox&, const ControlLayout&, QWidget* parent, double) {
  return new QComboBox(parent);
}

// A directory list is drawn as a flat tree: no header, no root decoration, no expanding.
QTreeWidget* MakeWidget(const ui::DirectoryList&, const ControlLayout&, QWidget* parent, double) {
  auto* tree = new QTreeWidget(parent);
  tree->setHeaderHidden(true);
  tree->setRootIsDecorated(false);
  tree->setItemsExpandable(false);
  tree->setIndentation(8);
  return tree;
}

FileListWidget* MakeWidget(const ui::FileList&, const ControlLayout&, QWidget* parent, double) {
  auto* files = new FileListWidget(parent);
  files->setSortingEnabled(true);
  return files;
}

// Captions that the stand-in fonts draw wider or taller than the window's own fonts
// are narrowed or made smaller to stay inside their boxes. A label's binding fits its
// caption whenever the caption changes.
void FitText(QWidget*, const ControlLayout&, double) {}
// Overload resolution picks by the static widget type that MakeWidget returned: check boxes and
// frames are fitted, and every other widget falls to the QWidget* overload, which does nothing.
void FitText(QCheckBox* check, const ControlLayout&, double) { FitCheckBoxText(check); }
void FitText(CaptionFrame* frame, const ControlLayout& row, double dpi) {
  // A frame's caption is refitted only when the layout says its font exceeds the caption band, and
  // then to that band converted to pixels.
  if (CaptionFontExceedsBand(row)) FitFrameCaption(frame, TwipsToPixels(CaptionBand(row), dpi));
}

// Every size the programs carry, so that no size is scaled smoothly into a blur.
QIcon IconOf(const IconImage& icon) {
  // One image per size in IconImage::kSizes, each pixel taken from ColourAt at that size;
  // Format_RGB32 has no alpha, so every pixel is opaque.
  QIcon made;
  for (int size : IconImage::kSizes) {
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) image.setPixelColor(x, y, ColourOf(icon.ColourAt(x, y, size)));
    }
    made.addPixmap(QPixmap::fromImage(image));
  }
  return made;
}

}  // namespace

// Makes each control's widget in its container, places it, fits its caption and binds
// it to the control; the widget classes follow the control's class.
class Form01Window::WidgetBuilder {
 public:
  explicit WidgetBuilder(Form01Window& window) : window_(window) {}

  template <class C>
  void operator()(C& control, const ControlLayout& row) {
    // Called once per control by VisitControls. A control whose row names a container is parented
    // to that container's widget, looked up in widgets_, so a container must be visited before its
    // contents.
    const double dpi = window_.dpi_;
    QWidget* parent = row.container ? window_.AnyWidget(window_.form_.control(*row.container)) : &window_;
    // WidgetClass<C> must name the type that the MakeWidget overload for C returns, or this line
    // does not compile.
    WidgetClass<C>* widget = MakeWidget(control, row, parent, dpi);
    widget->setFont(WindowFont(row.font));
    const PixelRect rect = PixelRectOf(row, dpi);
    widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
    widget->setVisible(row.visible);
    FitText(widget, row, dpi);
    // Recorded before Bind and keyed by the control's address, so later rows can find this widget
    // as their container and Widget() can return it.
    window_.widgets_.emplace(&control, widget);
    Bind(widget, control, row);
  }

 private:
  // Labels also take the row and dpi; for a QLabel and ui::Label this non-template overload is
  // preferred over the template.
  void Bind(QLabel* widget, ui::Label& label, const ControlLayout& row) {
    window_.bindings_.Bind(widget, label, row, window_.dpi_);
  }
  template <class W, class C>
  void Bind(W* widget, C& control, const ControlLayout&) {
    window_.bindings_.Bind(widget, control);
  }

  Form01Window& window_;
};

Form01Window::Form01Window(Form01& form, std::function<void()> end_program)
    : form_(form), end_program_(std::move(end_program)) {
  // An empty end_program is replaced by quitting the event loop, so EndProgram can always call it.
  if (!end_program_) end_program_ = [] { QCoreApplication::quit(); };
  setObjectName(QStringLiteral("Form01"));
  // dpi_ is set before any conversion, since every TwipsToPixels below and in WidgetBuilder reads
  // it.
  dpi_ = logicalDpiX();
  const WindowLayout& window = Form01WindowLayout();
  setWindowTitle(QString::fromStdString(form_.caption()));
  setWindowIcon(IconOf(WindowIcon()));
  setFont(WindowFont(window.font));
  setFixedSize(TwipsToPixels(window.client_width, dpi_), TwipsToPixels(window.client_height, dpi_));

  SetUpDriveLists(form_, platform::Drives());

  // Widgets must exist before ConnectPreviews, whose Widget() lookups read widgets_.
  form_.VisitControls(WidgetBuilder(*this));
  ConnectPreviews();

  // Each handler captures this; the destructor resets them all.
  form_.SetMessageBoxHandler(
      [this](const std::string& text, const std::string& title) { ShowModalMessage(this, text, title); });
  form_.SetRunReportHandler([this](const RunReport& report) { ShowRunReport(this, report); });
  Form01::MergeRunHooks hooks;
  // A merge run calls these while it is in progress, to handle pending events and repaint the
  // window.
  hooks.process_pending_events = [] { QCoreApplication::processEvents(); };
  hooks.repaint = [this] { repaint(); };
  form_.SetMergeRunHooks(std::move(hooks));
  form_.SetEndHandler([this] { EndProgram(); });
  // From here on ShowWindowState keeps the position, visibility and cursor following the model.
  bindings_.Watch(form_, [this] { ShowWindowState(); });
}

// Clears every handler that captured this, so the model does not call back into a destroyed
// window; an override cursor still pushed is popped so the cursor stack stays balanced.
Form01Window::~Form01Window() {
  form_.SetMessageBoxHandler({});
  form_.SetRunReportHandler({});
  form_.SetMergeRunHooks({});
  form_.SetEndHandler({});
  if (wait_cursor_) QApplication::restoreOverrideCursor();
}

// Null for a control not in widgets_, such as one from another model.
QWidget* Form01Window::AnyWidget(const Control& control) const {
  const auto found = widgets_.find(&control);
  return found == widgets_.end() ? nullptr : found->second;
}

void Form01Window::ConnectPreviews() {
  for (int s = 0; s < kSides; ++s) {
    // The first click of the double click has already selected the file into the side.
    connect(Widget(form_.File1(s)), &QListWidget::itemDoubleClicked, this,
            [this, s](QListWidgetItem* item) { OpenPreview(FileListPreview(form_, s, item->text().toStdString())); });
    // The line edit's double click is handled in eventFilter, not by a signal.
    Widget(form_.InFileName(s))->installEventFilter(this);
  }
  QLabel* status = Widget(form_.StatusLine());
  status->installEventFilter(this);
  // The tool tip is recomputed each time the status line changes.
  bindings_.Watch(form_.StatusLine(),
                  [this, status] { status->setToolTip(QString::fromStdString(StatusLineTip(form_))); });
}

bool Form01Window::eventFilter(QObject* watched, QEvent* event) {
  // Only double clicks are handled. One on the status line or a file name box is consumed (true)
  // even when there is nothing to open, so the widget never sees it.
  if (event->type() != QEvent::MouseButtonDblClick) return QWidget::eventFilter(watched, event);
  if (watched == Widget(form_.StatusLine())) {
    if (const auto merged = StatusLinePreview(form_)) OpenPreview(*merged);
    return true;
  }
  for (int s = 0; s < kSides; ++s) {
    if (watched != Widget(form_.InFileName(s))) continue;
    if (const auto selected = SelectedFilePreview(form_, s)) OpenPreview(*selected);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void Form01Window::OpenPreview(const std::filesystem::path& path) {
  QWidget* opened = OpenWaveformPreview(path, this);
  // A null result means no window was opened, so there is nothing to place.
  if (!opened) return;
  // Over the window, where the eye is, not wherever the window manager would put it.
  const QWidget* exit = Widget(form_.Command5());
  const QRect button(exit->mapToGlobal(QPoint(0, 0)), exit->size());
  const QScreen* screen = this->screen();
  // Without a screen the area falls back to a rectangle of the preview's own size at the origin.
  const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), opened->frameSize());
  const auto [left, top] =
      PreviewTopLeft({button.left(), button.top(), button.width(), button.height()}, opened->frameSize().width(),
                     opened->frameSize().height(), {area.left(), area.top(), area.width(), area.height()});
  opened->move(left, top);
}

void Form01Window::ShowWindowState() {
  // The window moves only when the model's position differs from the last one applied; placed_at_
  // starts empty, so the first call always moves.
  const std::pair<float, float> place{form_.left(), form_.top()};
  if (placed_at_ != place) {
    placed_at_ = place;
    // Twips relative to the screen, rounded to whole pixels: -2 twips is the corner.
    move(TwipsToPixels(static_cast<int>(place.first), dpi_), TwipsToPixels(static_cast<int>(place.second), dpi_));
  }
  // Shows but never hides; ending_ keeps a model that is still visible from reopening the window
  // during EndProgram.
  if (form_.visible() && !isVisible() && !ending_) show();

  // The hourglass pointer maps to one pushed override cursor; wait_cursor_ records whether it is
  // pushed, so each set is matched by exactly one restore.
  const bool wait = form_.mouse_pointer() == kHourglass;
  if (wait && !wait_cursor_) QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!wait && wait_cursor_) QApplication::restoreOverrideCursor();
  wait_cursor_ = wait;
}

void Form01Window::closeEvent(QCloseEvent* event) {
  event->accept();
  // The close always goes ahead; Form_Unload runs only for a close not started by EndProgram.
  if (!ending_) form_.Form_Unload();
}

void Form01Window::EndProgram() {
  // ending_ is set before close() so closeEvent skips Form_Unload, and end_program_ runs only
  // after the window has closed.
  ending_ = true;
  close();
  end_program_();
}

}  // namespace memmerge::ui::qt
