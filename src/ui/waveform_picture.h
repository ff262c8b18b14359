#pragma once

#include <string>
#include <vector>

#include "ui/plot_geometry.h"
#include "ui/waveform.h"

namespace memmerge::ui {

// What a waveform picture shows, worked out once for every view that draws one (the Qt
// painter, the Win32 one): the views only measure text and put pixels.

/// A channel's values in the unit of its range; a channel whose range gives no scale,
/// or one so large that the axis would leave the numbers a double holds, is drawn in
/// counts.
struct ChannelPlotScale {
  double per_count = 1;
  std::string unit;
  double division = 1;  // the axis of a flat signal spans a division each way
};
ChannelPlotScale PlotScaleOf(const ScaledChannel& channel);

/// The channel's range as the channel panel shows it, per division: "5V/div".
std::string RangeCaption(const ScaledChannel& channel);

/// One item of the line over the strips: the recording's information in the window's
/// words (caption, value, unit; the unit may be empty).
struct PictureHeaderItem {
  const char* caption = "";
  std::string value;
  const char* unit = "";
};
std::vector<PictureHeaderItem> PictureHeaderItems(const Waveform& waveform);

/// Where the header's parts go in a picture of a given width: the file name first, then
/// the items in their order, each on the line it fits on. An item that does not fit
/// beside the ones before it begins a new line, so that a narrow picture shows every
/// item on more lines rather than leaving some out; one wider than a whole line stands
/// alone on its line, cut at the picture's edge.
struct HeaderPlace {
  int line = 0;  // 0 is the name's line
  int x = 0;     // from the header's left edge
};
struct HeaderPlacement {
  std::vector<HeaderPlace> items;  // one per item width given
  int lines = 1;
};
/// widths: each item's width in pixels as the view draws it; gap: the space between two
/// items, twice that after the name.
HeaderPlacement PlaceHeaderItems(int name_width, const std::vector<int>& widths, int line_width, int gap);

/// The time axis under the strips: its unit, the tick values in that unit, their step,
/// and the pixel column of each.
struct TimeTicks {
  TimeUnit unit;
  std::vector<double> values;  // in unit
  double step = 0;
  std::vector<int> x;  // pixel column of each
};
/// Ticks at least min_spacing pixels apart over a plot whose columns start at left.
TimeTicks TimeTicksOf(const Waveform& waveform, const SampleAxis& samples, int left, int width, int min_spacing);
/// The same over samples first .. first + count - 1 of the record, which samples spreads
/// over the plot (its sample 0 is sample first): the seconds stay those from the
/// trigger point, the steps suit the window.
TimeTicks TimeTicksOfWindow(const Waveform& waveform, std::int64_t first, std::int64_t count, const SampleAxis& samples,
                            int left, int width, int min_spacing);

/// A strip's vertical axis: the span that fits the channel's whole record (its extremes
/// are those of its columns) and value ticks at least min_spacing rows apart.
struct StripValues {
  ValueSpan span;
  std::vector<double> ticks;
  double step = 0;
};
StripValues StripValuesOf(const std::vector<ColumnRange>& columns, const ChannelPlotScale& scale, int height,
                          int min_spacing);
/// The same for values from low to high in the unit of scale.
StripValues StripValuesOfSpan(double low, double high, const ChannelPlotScale& scale, int height, int min_spacing);

/// The trace of one channel by columns: for each column a vertical stroke from the
/// smallest to the largest value, lengthened to meet the stroke before it, so that a
/// steep edge between two columns stays one line. Rows as axis gives them.
struct ColumnStroke {
  int top = 0;
  int bottom = 0;
};
std::vector<ColumnStroke> ColumnStrokes(const std::vector<ColumnRange>& columns, const ValueAxis& axis,
                                        double per_count);

}  // namespace memmerge::ui
