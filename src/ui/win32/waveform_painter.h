#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/preview_model.h"
#include "ui/waveform.h"

namespace memmerge::ui::win32 {

/// The picture of what a preview model shows, drawn with GDI as the Qt view's preview
/// draws it: a header line with the file's name and recording information in the
/// window's cyan value boxes; one strip per active analog channel (or overlaid pair)
/// with its label and range, the values in the unit of its range; the time axis in
/// seconds from the trigger point over the model's time window; a red marker at the
/// trigger point; the cursors A and B with their readout above the strips and in each
/// strip, and the shade of a window being selected.
///
/// A window longer than twice the plot's width is drawn by the smallest and largest
/// value of every pixel column, from the model's pyramid, kept until the window or the
/// plot's width changes; a shorter one as a line through every sample, with dots where
/// samples lie apart.
class WaveformPainter {
 public:
  /// The painter reads model while it lives and tells it the plot's width; name is the
  /// file's name as shown.
  WaveformPainter(PreviewModel& model, std::wstring name);

  /// Draws the whole picture into area, its ground included.
  void Paint(HDC dc, const RECT& area);

  /// The plot's rectangle at the last paint, in the coordinates painted into (empty
  /// before it): where the model's columns lie.
  RECT plot() const { return plot_; }

 private:
  PreviewModel& model_;
  std::wstring name_;
  RECT plot_{};
};

}  // namespace memmerge::ui::win32
