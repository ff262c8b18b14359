#pragma once

#include <QWidget>
#include <filesystem>

#include "ui/qt/waveform_painter.h"
#include "ui/waveform.h"

namespace memmerge::ui::qt {

/// A window of its own that shows one recording's waveforms, titled "波形表示 - NAME",
/// and draws them again at every size the user gives it.
class WaveformWindow final : public QWidget {
 public:
  WaveformWindow(Waveform waveform, const std::filesystem::path& path, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Waveform waveform_;
  WaveformPainter painter_;  // reads waveform_
};

/// "波形表示 - NAME": the caption of a preview, and of the message when there is none.
QString PreviewCaption(const std::filesystem::path& path);

/// Reads the recording at path under the wait cursor and opens its preview beside
/// parent, not modal. A file that cannot be drawn opens a message instead, not modal
/// either, naming the file and the reason. What is opened deletes itself when closed
/// and goes with parent; it is returned.
QWidget* OpenWaveformPreview(const std::filesystem::path& path, QWidget* parent);

}  // namespace memmerge::ui::qt
