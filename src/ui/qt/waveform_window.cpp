/*
 * Opens the preview window for one recording and exports that recording from it.
 * OpenWaveformPreview loads the waveform under a wait cursor, then opens either a WaveformWindow
 * or a non-modal warning. The window owns the waveform, a PreviewModel reading it and a
 * WaveformPainter reading the model. The canvas turns mouse, wheel and keys into model calls in
 * plot columns, taken from the painter's plot rectangle at the last paint, then repaints. Export
 * asks for a file through the installed dialog or the file dialog, and limits the request to the
 * chosen scope's seconds. It then runs the export under a progress dialog whose cancel the
 * observer passes on.
 */
#include "ui/qt/waveform_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <vector>

#include "export/export_run.h"
#include "ui/export_choices.h"
#include "ui/qt/path_text.h"
#include "ui/view_actions.h"

namespace memmerge::ui::qt {
namespace {

constexpr int kPreferredWidth = 1200;
constexpr int kPreferredHeight = 800;
// The progress dialog's range is 0..kProgressSteps; ProgressObserver scales each export's
// done/total onto it.
constexpr int kProgressSteps = 1000;

// The wait cursor for as long as the recording is read.
class WaitCursor {
 public:
  // The override cursor is set here and restored in the destructor, so a load that returns early
  // or throws still gives the cursor back.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

QString Shown(const Message& message) { return QString::fromStdString(Japanese(message)); }

// The picture itself, below the window's button row: it hands the mouse and the keys
// to the model and draws again.
class WaveformCanvas final : public QWidget {
 public:
  WaveformCanvas(PreviewModel& model, WaveformPainter& painter, QWidget* parent)
      : QWidget(parent), model_(model), painter_(painter) {
    setObjectName(QStringLiteral("WaveformCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is held, which is all the drag in
    // mouseMoveEvent needs.
    setMouseTracking(false);
    setToolTip(Shown(Msg(MessageId::PreviewHint)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter_.Paint(painter, rect());
  }
  void mousePressEvent(QMouseEvent* event) override {
    // plot() is empty before the first paint, so until then every press is ignored.
    if (!OnPlot(event->position())) return;
    PressKind kind = PressKind::Plain;
    // Right button or Ctrl with any button selects; this is tested first, so Ctrl+Shift also
    // selects. Shift alone gives Second, and other buttons without a modifier are ignored.
    if (event->button() == Qt::RightButton || (event->modifiers() & Qt::ControlModifier)) {
      kind = PressKind::Select;
    } else if (event->modifiers() & Qt::ShiftModifier) {
      kind = PressKind::Second;
    } else if (event->button() != Qt::LeftButton) {
      return;
    }
    // pressed_ passes moves and the release to the model only after a press that began on the
    // plot. After that they pass even outside it, as columns below zero or past the plot's width.
    pressed_ = true;
    // Column takes the middle of the pixel under the pointer: x = 105.7 with plot left 100 gives
    // 105 − 100 + 0.5 = 5.5, the middle of column 5.
    model_.Press(Column(event->position()), kind);
    update();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!pressed_) return;
    model_.Move(Column(event->position()));
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!pressed_) return;
    pressed_ = false;
    model_.Release(Column(event->position()));
    update();
  }
  void wheelEvent(QWheelEvent* event) override {
    // A purely horizontal scroll has a zero vertical delta and is ignored; the vertical delta
    // reaches the model unscaled, in Qt's angle units.
    if (!OnPlot(event->position()) || event->angleDelta().y() == 0) return;
    model_.Wheel(event->angleDelta().y(), Column(event->position()));
    update();
  }
  void keyPressEvent(QKeyEvent* event) override {
    std::optional<PreviewKey> key;
    switch (event->key()) {
      case Qt::Key_Left:
        key = PreviewKey::Left;
        break;
      case Qt::Key_Right:
        key = PreviewKey::Right;
        break;
      case Qt::Key_Home:
        key = PreviewKey::Home;
        break;
      case Qt::Key_Plus:
        key = PreviewKey::ZoomIn;
        break;
      // Equal also zooms in, so the key that carries '+' works without Shift.
      case Qt::Key_Equal:
        key = PreviewKey::ZoomIn;
        break;
      case Qt::Key_Minus:
        key = PreviewKey::ZoomOut;
        break;
      case Qt::Key_Escape:
        key = PreviewKey::Escape;
        break;
      default:
        break;
    }
    // Keys the preview does not use go to QWidget's handler, which passes them on to the parent.
    if (!key) return QWidget::keyPressEvent(event);
    model_.Key(*key);
    update();
  }

 private:
  bool OnPlot(QPointF at) const { return painter_.plot().contains(at.toPoint()); }
  // The middle of the pixel under the pointer, in the model's columns.
  double Column(QPointF at) const { return std::floor(at.x()) - painter_.plot().left() + 0.5; }

  PreviewModel& model_;
  WaveformPainter& painter_;
  bool pressed_ = false;
};

// One dialog per process, built on first use; it stays empty until SetExportDialog installs one.
ExportDialog& InstalledDialog() {
  static ExportDialog dialog;
  return dialog;
}

// The file dialog: one filter per format this build writes, the format taken from the
// filter chosen, its extension added when the name has none.
std::optional<ExportChoice> AskForExportFile(QWidget* parent, const std::filesystem::path& suggested) {
  const std::vector<OfferedExportFormat> offered = OfferedExportFormats(BuiltInExportFormats());
  // With no format offered, no dialog opens and the export ends as a cancel would.
  if (offered.empty()) return std::nullopt;
  QStringList filters;
  for (const OfferedExportFormat& format : offered) filters << QString::fromStdString(format.filter);
  // The first filter is preselected; the dialog writes the filter the user picked back into
  // selected.
  QString selected = filters.front();
  const QString chosen = QFileDialog::getSaveFileName(parent, Shown(Msg(MessageId::ExportDialogTitle)),
                                                      TextOf(suggested), filters.join(QStringLiteral(";;")), &selected);
  if (chosen.isEmpty()) return std::nullopt;
  // indexOf gives −1 for a filter not in the list, and max clamps that to 0, so the first format
  // is used.
  const OfferedExportFormat& format =
      offered[static_cast<std::size_t>(std::max<qsizetype>(0, filters.indexOf(selected)))];
  return ExportChoice{WithExportExtension(PathOf(chosen), format), format.format};
}

// Moves the progress dialog on and lets the user's cancel through.
class ProgressObserver final : public ExportObserver {
 public:
  explicit ProgressObserver(QProgressDialog& dialog) : dialog_(dialog) {}
  void Progress(std::int64_t done, std::int64_t total) override {
    // The product is formed in 64 bits before dividing: 500000 done of 2000000 gives 500000 × 1000
    // / 2000000 = 250. A total of 0 divides by 1.
    dialog_.setValue(static_cast<int>(done * kProgressSteps / std::max<std::int64_t>(total, 1)));
    // The export runs on this thread, so events are processed here to repaint the dialog and
    // register a click on its cancel button.
    QCoreApplication::processEvents();
  }
  // Polled by the export; once the dialog is canceled it stays true.
  bool StopRequested() override { return dialog_.wasCanceled(); }

 private:
  QProgressDialog& dialog_;
};

// The box takes its caption from the parent's title and shows text as plain text, so file names
// are printed as they are. It is non-modal, deletes itself when closed and is returned for the
// caller to find.
QWidget* ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  auto* box = new QMessageBox(icon, parent->windowTitle(), text, QMessageBox::Ok, parent);
  box->setObjectName(QStringLiteral("ExportMessage"));
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
  return box;
}

}  // namespace

// An empty function makes the test in ExportRecording false, so the file dialog is used again.
void SetExportDialog(ExportDialog dialog) { InstalledDialog() = std::move(dialog); }

QString PreviewCaption(const std::filesystem::path& path) { return QString::fromStdString(ui::PreviewCaption(path)); }

// Members are built in declaration order: waveform_, then model_ reading it, then painter_ reading
// model_, each after the one it reads.
WaveformWindow::WaveformWindow(Waveform waveform, const std::filesystem::path& path, QWidget* parent)
    : QWidget(parent, Qt::Window),
      waveform_(std::move(waveform)),
      path_(path),
      model_(waveform_),
      painter_(model_, TextOf(path.filename()).toStdString()) {
  setObjectName(QStringLiteral("WaveformWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(PreviewCaption(path));
  setMinimumSize(400, 300);

  auto* canvas = new WaveformCanvas(model_, painter_, this);
  // canvas is a child of this window, which is also the context of every connection below, so the
  // slots never outlive it.
  const auto redraw = [canvas] { canvas->update(); };
  // The outer lambda is called only within the constructor; the slot keeps action and redraw by
  // value.
  const auto button = [&](MessageId caption, const char* name, auto action) {
    auto* made = new QPushButton(Shown(Msg(caption)), this);
    made->setObjectName(QString::fromLatin1(name));
    // Buttons take no focus so arrow and zoom keys keep reaching the canvas.
    made->setFocusPolicy(Qt::NoFocus);
    connect(made, &QPushButton::clicked, this, [this, action, redraw] {
      action(model_);
      redraw();
    });
    return made;
  };
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(6, 4, 6, 0);
  buttons->addWidget(button(MessageId::PreviewShowAll, "ShowAllButton", [](PreviewModel& m) { m.ShowAll(); }));
  buttons->addWidget(
      button(MessageId::PreviewZoomIn, "ZoomInButton", [](PreviewModel& m) { m.Key(PreviewKey::ZoomIn); }));
  buttons->addWidget(
      button(MessageId::PreviewZoomOut, "ZoomOutButton", [](PreviewModel& m) { m.Key(PreviewKey::ZoomOut); }));
  auto* common = new QCheckBox(Shown(Msg(MessageId::PreviewCommonScale)), this);
  common->setObjectName(QStringLiteral("CommonScaleCheck"));
  common->setFocusPolicy(Qt::NoFocus);
  connect(common, &QCheckBox::toggled, this, [this, redraw](bool on) {
    model_.SetCommonScale(on);
    redraw();
  });
  buttons->addSpacing(12);
  buttons->addWidget(common);

  // Two channels drawn in one strip: the first's strip takes the second.
  buttons->addSpacing(12);
  buttons->addWidget(new QLabel(Shown(Msg(MessageId::PreviewOverlay)), this));
  // The slot below copies this array of pointers, so it does not depend on this local.
  QComboBox* overlay[2];
  for (int i = 0; i < 2; ++i) {
    overlay[i] = new QComboBox(this);
    overlay[i]->setObjectName(i == 0 ? QStringLiteral("OverlayFirst") : QStringLiteral("OverlaySecond"));
    overlay[i]->setFocusPolicy(Qt::NoFocus);
    overlay[i]->addItem(Shown(Msg(MessageId::PreviewOverlayNone)));
    for (const ScaledChannel& channel : waveform_.scale.channels)
      overlay[i]->addItem(QString::fromStdString(channel.label));
    buttons->addWidget(overlay[i]);
  }
  for (int i = 0; i < 2; ++i) {
    connect(overlay[i], &QComboBox::currentIndexChanged, this, [this, overlay, redraw] {
      // Index 0 is "none", so index − 1 is the channel's position: entries 3 and 1 give the pair
      // {2, 0}. If either box is on "none" the overlay is cleared.
      const int first = overlay[0]->currentIndex() - 1;
      const int second = overlay[1]->currentIndex() - 1;
      model_.SetOverlay(first >= 0 && second >= 0 ? std::optional(std::pair{first, second}) : std::nullopt);
      redraw();
    });
  }
  buttons->addStretch();

  export_scope_ = new QComboBox(this);
  export_scope_->setObjectName(QStringLiteral("ExportScope"));
  export_scope_->setFocusPolicy(Qt::NoFocus);
  // These entries must follow ExportScope's order, because the current index is cast straight to
  // that enum.
  for (const MessageId scope :
       {MessageId::ExportScopeWhole, MessageId::ExportScopeCursors, MessageId::ExportScopeVisible}) {
    export_scope_->addItem(Shown(Msg(scope)));
  }
  buttons->addWidget(export_scope_);
  export_button_ = new QPushButton(Shown(Msg(MessageId::ExportButton)), this);
  export_button_->setObjectName(QStringLiteral("ExportButton"));
  export_button_->setFocusPolicy(Qt::NoFocus);
  connect(export_button_, &QPushButton::clicked, this, [this] { ExportRecording(); });
  buttons->addWidget(export_button_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(buttons);
  layout->addWidget(canvas, 1);
  canvas->setFocus();

  QSize size(kPreferredWidth, kPreferredHeight);
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    // Bounded to nine tenths of the screen's free area: 1366×728 gives 1229×655, so the window
    // opens at 1200×655.
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  }
  resize(size);
}

QWidget* WaveformWindow::ExportRecording() {
  const std::filesystem::path suggested = SuggestedExportPath(path_);
  const ExportDialog& dialog = InstalledDialog();
  // An installed dialog, when not empty, replaces the file dialog.
  const auto choice = dialog ? dialog(this, suggested) : AskForExportFile(this, suggested);
  if (!choice) return nullptr;

  ExportRequest request;
  request.source = path_;
  request.output = choice->path;
  request.format = choice->format;
  // What is seen: the whole record, the samples between the cursors, or those shown.
  const auto scope = static_cast<ExportScope>(export_scope_->currentIndex());
  // With no seconds from the model, the request's range stays as ExportRequest sets it.
  if (const auto seconds = model_.ExportSeconds(scope)) {
    request.from_seconds = seconds->first;
    request.to_seconds = seconds->second;
  }
  QProgressDialog progress(Shown(Msg(MessageId::ExportProgress, TextOf(choice->path.filename()).toStdString())),
                           Shown(Msg(MessageId::ExportCancelButton)), 0, kProgressSteps, this);
  progress.setObjectName(QStringLiteral("ExportProgress"));
  progress.setWindowTitle(windowTitle());
  progress.setWindowModality(Qt::WindowModal);
  // The dialog appears only if the export takes longer than half a second.
  progress.setMinimumDuration(500);
  progress.setValue(0);
  ProgressObserver observer(progress);
  // Disabled while exporting, since the processEvents calls in Progress could otherwise deliver a
  // second click and run ExportRecording inside itself.
  export_button_->setEnabled(false);
  const auto exported = memmerge::ExportRecording(request, observer);
  export_button_->setEnabled(true);
  // Hides the progress dialog before any message opens.
  progress.reset();
  if (exported) {
    return ShowMessage(this, QMessageBox::Information,
                       Shown(Msg(MessageId::ExportWritten, DisplayPath(exported->output))));
  }
  // A cancel opens no message.
  if (exported.error().kind == ErrorKind::Cancelled) return nullptr;
  return ShowMessage(this, QMessageBox::Warning, Shown(Msg(MessageId::CannotExport, exported.error().message)));
}

QWidget* OpenWaveformPreview(const std::filesystem::path& path, QWidget* parent) {
  // The lambda holds the wait cursor only while the file is read, so it is restored before the
  // window or message appears.
  Result<Waveform> waveform = [&] {
    const WaitCursor wait;
    return LoadWaveform(path);
  }();
  QWidget* opened = nullptr;
  if (waveform) {
    opened = new WaveformWindow(std::move(*waveform), path, parent);
  } else {
    // On failure a warning opens instead, parented, non-modal and deleting itself when closed,
    // under the same caption the preview would have.
    auto* box =
        new QMessageBox(QMessageBox::Warning, PreviewCaption(path),
                        QString::fromStdString(Japanese(Msg(MessageId::CannotShowWaveform, waveform.error().message))),
                        QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("WaveformMessage"));
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    opened = box;
  }
  // Raising and activating brings what was opened in front of the parent.
  opened->show();
  opened->raise();
  opened->activateWindow();
  return opened;
}

}  // namespace memmerge::ui::qt
