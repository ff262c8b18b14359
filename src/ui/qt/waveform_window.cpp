#include "ui/qt/waveform_window.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <vector>

#include "export/export_run.h"
#include "ui/export_choices.h"
#include "ui/qt/path_text.h"
#include "ui/view_actions.h"

namespace memmerge::ui::qt {
namespace {

constexpr int kPreferredWidth = 1200;
constexpr int kPreferredHeight = 800;
constexpr int kProgressSteps = 1000;

// The wait cursor for as long as the recording is read.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

QString Shown(const Message& message) { return QString::fromStdString(Japanese(message)); }

// The picture itself, below the window's button row.
class WaveformCanvas final : public QWidget {
 public:
  WaveformCanvas(WaveformPainter& painter, QWidget* parent) : QWidget(parent), painter_(painter) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter_.Paint(painter, rect());
  }

 private:
  WaveformPainter& painter_;
};

ExportDialog& InstalledDialog() {
  static ExportDialog dialog;
  return dialog;
}

// The file dialog: one filter per format this build writes, the format taken from the
// filter chosen, its extension added when the name has none.
std::optional<ExportChoice> AskForExportFile(QWidget* parent, const std::filesystem::path& suggested) {
  const std::vector<OfferedExportFormat> offered = OfferedExportFormats(BuiltInExportFormats());
  if (offered.empty()) return std::nullopt;
  QStringList filters;
  for (const OfferedExportFormat& format : offered) filters << QString::fromStdString(format.filter);
  QString selected = filters.front();
  const QString chosen = QFileDialog::getSaveFileName(parent, Shown(Msg(MessageId::ExportDialogTitle)),
                                                      TextOf(suggested), filters.join(QStringLiteral(";;")), &selected);
  if (chosen.isEmpty()) return std::nullopt;
  const OfferedExportFormat& format =
      offered[static_cast<std::size_t>(std::max<qsizetype>(0, filters.indexOf(selected)))];
  return ExportChoice{WithExportExtension(PathOf(chosen), format), format.format};
}

// Moves the progress dialog on and lets the user's cancel through.
class ProgressObserver final : public ExportObserver {
 public:
  explicit ProgressObserver(QProgressDialog& dialog) : dialog_(dialog) {}
  void Progress(std::int64_t done, std::int64_t total) override {
    dialog_.setValue(static_cast<int>(done * kProgressSteps / std::max<std::int64_t>(total, 1)));
    QCoreApplication::processEvents();
  }
  bool StopRequested() override { return dialog_.wasCanceled(); }

 private:
  QProgressDialog& dialog_;
};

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

void SetExportDialog(ExportDialog dialog) { InstalledDialog() = std::move(dialog); }

QString PreviewCaption(const std::filesystem::path& path) { return QString::fromStdString(ui::PreviewCaption(path)); }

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

  export_button_ = new QPushButton(Shown(Msg(MessageId::ExportButton)), this);
  export_button_->setObjectName(QStringLiteral("ExportButton"));
  connect(export_button_, &QPushButton::clicked, this, [this] { ExportRecording(); });
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(6, 4, 6, 0);
  buttons->addStretch();
  buttons->addWidget(export_button_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(buttons);
  layout->addWidget(new WaveformCanvas(painter_, this), 1);

  QSize size(kPreferredWidth, kPreferredHeight);
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  }
  resize(size);
}

QWidget* WaveformWindow::ExportRecording() {
  // Beside the current directory, as the command line puts it: the recording itself
  // often lies on a read-only medium.
  std::error_code error;
  const std::filesystem::path suggested =
      std::filesystem::current_path(error) / DefaultExportPath(path_, ExportFormat::Csv);
  const ExportDialog& dialog = InstalledDialog();
  const auto choice = dialog ? dialog(this, suggested) : AskForExportFile(this, suggested);
  if (!choice) return nullptr;

  ExportRequest request;
  request.source = path_;
  request.output = choice->path;
  request.format = choice->format;
  QProgressDialog progress(Shown(Msg(MessageId::ExportProgress, TextOf(choice->path.filename()).toStdString())),
                           Shown(Msg(MessageId::ExportCancelButton)), 0, kProgressSteps, this);
  progress.setObjectName(QStringLiteral("ExportProgress"));
  progress.setWindowTitle(windowTitle());
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  progress.setValue(0);
  ProgressObserver observer(progress);
  export_button_->setEnabled(false);
  const auto exported = memmerge::ExportRecording(request, observer);
  export_button_->setEnabled(true);
  progress.reset();
  if (exported) {
    return ShowMessage(this, QMessageBox::Information,
                       Shown(Msg(MessageId::ExportWritten, DisplayPath(exported->output))));
  }
  if (exported.error().kind == ErrorKind::Cancelled) return nullptr;
  return ShowMessage(this, QMessageBox::Warning, Shown(Msg(MessageId::CannotExport, exported.error().message)));
}

QWidget* OpenWaveformPreview(const std::filesystem::path& path, QWidget* parent) {
  Result<Waveform> waveform = [&] {
    const WaitCursor wait;
    return LoadWaveform(path);
  }();
  QWidget* opened = nullptr;
  if (waveform) {
    opened = new WaveformWindow(std::move(*waveform), path, parent);
  } else {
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
  opened->show();
  opened->raise();
  opened->activateWindow();
  return opened;
}

}  // namespace memmerge::ui::qt
