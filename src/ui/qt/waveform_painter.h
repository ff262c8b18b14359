#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <string>
#include <vector>

#include "ui/preview_model.h"
#include "ui/waveform.h"

class QPainter;

namespace memmerge::ui::qt {

/// The picture of one recording, on any paint device: a header line with the file's
/// name and recording information in the window's cyan value boxes; one strip per
/// active analog channel (or overlaid pair) with its label and range, the values in the
/// unit of its range; the time axis in seconds from the trigger point (ms, µs or ns for
/// short records) over the model's time window; a red marker at the trigger point; the
/// cursors A and B with their readout above the strips and in each strip.
///
/// A window longer than twice the plot's width is drawn by the smallest and largest
/// value of every pixel column, from the model's pyramid, and kept until the window or
/// the plot's width changes, so that repainting the same view costs only the drawing;
/// a shorter one as a line through every sample, with dots where samples lie apart.
class WaveformPainter {
 public:
  /// The painter reads model while it lives and tells it the plot's width; name is the
  /// file's name as shown.
  WaveformPainter(PreviewModel& model, std::string name);

  /// Draws the whole picture into area, its ground included.
  void Paint(QPainter& painter, const QRect& area);

  /// The plot's rectangle at the last paint (empty before it): where the model's
  /// columns lie on the device.
  QRect plot() const { return plot_; }

 private:
  PreviewModel& model_;
  std::string name_;
  QRect plot_;
};

/// The picture on a new image of that size: the whole record.
QImage RenderWaveform(const Waveform& waveform, const std::string& name, QSize size);
/// The picture of what model shows.
QImage RenderWaveform(PreviewModel& model, const std::string& name, QSize size);

}  // namespace memmerge::ui::qt
