#include "ui/qt/waveform_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>

#include "ui/qt/path_text.h"

namespace memmerge::ui::qt {
namespace {

constexpr int kPreferredWidth = 1200;
constexpr int kPreferredHeight = 800;

// The wait cursor for as long as the recording is read.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

QString PreviewCaption(const std::filesystem::path& path) {
  return QStringLiteral("波形表示 - ") + TextOf(path.filename());
}

WaveformWindow::WaveformWindow(Waveform waveform, const std::filesystem::path& path, QWidget* parent)
    : QWidget(parent, Qt::Window),
      waveform_(std::move(waveform)),
      painter_(waveform_, TextOf(path.filename()).toStdString()) {
  setObjectName(QStringLiteral("WaveformWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(PreviewCaption(path));
  setMinimumSize(400, 300);
  QSize size(kPreferredWidth, kPreferredHeight);
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  }
  resize(size);
}

void WaveformWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter_.Paint(painter, rect());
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
