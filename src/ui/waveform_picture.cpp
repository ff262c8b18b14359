/*
 * Computes everything a waveform picture needs before any pixel is drawn: a channel's plot scale,
 * the header items and their lines, the time ticks, the value span and ticks, and one vertical
 * stroke per pixel column. The column ranges come from the min/max reduction. StripValuesOf takes
 * them for the strip's axis, and ColumnStrokes maps them through that axis to rows. Time ticks are
 * chosen in a unit that suits the visible span. They are then turned back into sample positions to
 * find their columns.
 */
#include "ui/waveform_picture.h"

#include <algorithm>
#include <cmath>

#include "ui/panel_texts.h"

namespace memmerge::ui {

ChannelPlotScale PlotScaleOf(const ScaledChannel& channel) {
  const bool usable = channel.units_per_count > 0 && std::isfinite(channel.units_per_count * 1e6) &&
                      std::isfinite(channel.range_per_div * 1e6);
  // A non-positive per-count factor, or one that stops being finite once scaled up, falls back to
  // raw counts at one count per division.
  if (!usable) return {1, "counts", 1};
  return {channel.units_per_count, channel.unit, channel.range_per_div > 0 ? channel.range_per_div : 1};
}

std::string RangeCaption(const ScaledChannel& channel) { return channel.range_text + "/div"; }

std::vector<PictureHeaderItem> PictureHeaderItems(const Waveform& waveform) {
  const PanelTexts info = PanelTextsOf(waveform.header);
  std::vector<PictureHeaderItem> items;
  for (const PanelFieldRow& field : kPanelFields) {
    if (field.header_place == 0) continue;
    const auto place = static_cast<std::size_t>(field.header_place);
    // header_place counts from 1, and places that are not used are left out of the table. The
    // vector grows to the highest place seen, so the table may list places in any order, and a gap
    // leaves an item with empty texts.
    if (items.size() < place) items.resize(place);
    // The table's texts are literals, so their views end in a NUL.
    items[place - 1] = {field.caption.data(), info.Text(field.field), field.unit.data()};
  }
  return items;
}

HeaderPlacement PlaceHeaderItems(int name_width, const std::vector<int>& widths, int line_width, int gap) {
  HeaderPlacement placement;
  int line = 0;
  int x = name_width + 2 * gap;
  for (const int width : widths) {
    // x > 0: the start of a line takes any item, however wide.
    if (x > 0 && x + width > line_width) {
      ++line;
      x = 0;
    }
    placement.items.push_back({line, x});
    x += width + gap;
  }
  placement.lines = line + 1;
  return placement;
}

TimeTicks TimeTicksOf(const Waveform& waveform, const SampleAxis& samples, int left, int width, int min_spacing) {
  return TimeTicksOfWindow(waveform, 0, waveform.sample_count(), samples, left, width, min_spacing);
}

TimeTicks TimeTicksOfWindow(const Waveform& waveform, std::int64_t first, std::int64_t count, const SampleAxis& samples,
                            int left, int width, int min_spacing) {
  TimeTicks ticks;
  const double start = waveform.TimeOf(first);
  const double end = waveform.TimeOf(first + count - 1);
  ticks.unit = TimeAxisUnit(start, end);
  const double steps = std::max(1.0, static_cast<double>(width) / min_spacing);
  ticks.values = NiceTicks(start / ticks.unit.seconds, end / ticks.unit.seconds, steps);
  ticks.step = NiceTickStep((end - start) / ticks.unit.seconds, steps);
  for (const double value : ticks.values) {
    // pretrigger_samples is the sample index of time zero, and seconds times the rate give the
    // offset from it. Subtracting first makes the position count from the window's first sample,
    // as the axis does.
    const double position =
        waveform.scale.pretrigger_samples + value * ticks.unit.seconds * waveform.scale.sample_rate_hz;
    ticks.x.push_back(left + static_cast<int>(std::floor(samples.XOfPosition(position - static_cast<double>(first)))));
  }
  return ticks;
}

StripValues StripValuesOf(const std::vector<ColumnRange>& columns, const ChannelPlotScale& scale, int height,
                          int min_spacing) {
  int low = columns.front().min;
  int high = columns.front().max;
  for (const ColumnRange& column : columns) {
    low = std::min(low, column.min);
    high = std::max(high, column.max);
  }
  // The extremes are in counts. Multiplying by per_count puts them in the scale's unit before
  // PaddedSpan pads them.
  return StripValuesOfSpan(low * scale.per_count, high * scale.per_count, scale, height, min_spacing);
}

StripValues StripValuesOfSpan(double low, double high, const ChannelPlotScale& scale, int height, int min_spacing) {
  StripValues values;
  values.span = PaddedSpan(low, high, scale.division);
  const double steps = std::max(1.0, static_cast<double>(height) / min_spacing);
  values.ticks = NiceTicks(values.span.low, values.span.high, steps);
  values.step = NiceTickStep(values.span.high - values.span.low, steps);
  return values;
}

std::vector<ColumnStroke> ColumnStrokes(const std::vector<ColumnRange>& columns, const ValueAxis& axis,
                                        double per_count) {
  std::vector<ColumnStroke> strokes;
  strokes.reserve(columns.size());
  for (std::size_t x = 0; x < columns.size(); ++x) {
    ColumnStroke stroke{static_cast<int>(std::lround(axis.YOf(columns[x].max * per_count))),
                        static_cast<int>(std::lround(axis.YOf(columns[x].min * per_count)))};
    if (x > 0) {
      const ColumnStroke& previous = strokes.back();
      // top holds the row of the maximum and bottom the row of the minimum. Stretching toward the
      // previous stroke makes neighbouring strokes touch. Example: previous 40..60 and new 10..20
      // give 10..40.
      if (stroke.top > previous.bottom) stroke.top = previous.bottom;
      if (stroke.bottom < previous.top) stroke.bottom = previous.top;
    }
    strokes.push_back(stroke);
  }
  return strokes;
}

}  // namespace memmerge::ui
