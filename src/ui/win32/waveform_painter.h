#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/waveform.h"

namespace memmerge::ui::win32 {

/// The picture of one recording drawn with GDI, as the Qt view's preview draws it: a
/// header line with the file's name and recording information in the window's cyan
/// value boxes; one strip per active analog channel with its label and range, the
/// values in the unit of its range on a scale that fits the channel's record; the time
/// axis in seconds from the trigger point (ms, µs or ns for short records); and a red
/// marker at the trigger point.
///
/// A record longer than twice the plot's width is drawn by the smallest and largest
/// value of every pixel column, found in one pass over the data and kept until the
/// plot's width changes, so that repainting the same size costs only the drawing.
class WaveformPainter {
 public:
  /// The painter reads waveform while it lives; name is the file's name as shown.
  WaveformPainter(const Waveform& waveform, std::wstring name);

  /// Draws the whole picture into area, its ground included.
  void Paint(HDC dc, const RECT& area);

 private:
  void Reduce(int columns);

  const Waveform& waveform_;
  std::wstring name_;
  int reduced_columns_ = -1;
  std::vector<std::vector<ColumnRange>> columns_;  // [channel][column]
};

}  // namespace memmerge::ui::win32
