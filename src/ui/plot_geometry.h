#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace memmerge::ui {

/// The step between the ticks of an axis over span units: 1, 2 or 5 times a power of
/// ten, the smallest that fits no more than max_steps steps into the span (so at most
/// max_steps + 1 ticks). max_steps is the axis's length over the least distance two
/// labels need, and need not be whole. 0 when the span is not a positive finite number
/// or max_steps is below 1.
double NiceTickStep(double span, double max_steps);

/// The multiples of NiceTickStep(hi - lo, max_steps) that lie in [lo, hi], ascending.
/// Empty when the step is 0.
std::vector<double> NiceTicks(double lo, double hi, double max_steps);

/// A tick's value with as many decimals as its step needs ("0.5", "-2", "0.025") and
/// never "-0".
std::string TickText(double value, double step);

/// A time axis reads in the unit in which its farthest point from the trigger lies
/// between 1 and 1000: "s", "ms", "µs" or "ns"; seconds holds one unit in seconds.
struct TimeUnit {
  std::string name;
  double seconds = 1;
  friend bool operator==(const TimeUnit&, const TimeUnit&) = default;
};
TimeUnit TimeAxisUnit(double first_seconds, double last_seconds);

/// The pixel columns of a plot and the samples of a record. A record with more than
/// two samples per column is drawn column by column from MinMaxColumns, column x
/// holding the samples MinMaxColumns gives it; a shorter record is drawn as a line
/// through every sample at the middle of its share of the width.
class SampleAxis {
 public:
  SampleAxis(std::int64_t samples, int columns) : samples_(samples), columns_(columns) {}

  std::int64_t samples() const { return samples_; }
  int columns() const { return columns_; }
  bool by_columns() const { return samples_ > 2 * static_cast<std::int64_t>(columns_); }

  /// The column MinMaxColumns puts sample k into (the last one of several when the
  /// record is shorter than the width).
  int ColumnOf(std::int64_t k) const;
  /// Where sample k is drawn, in pixels from the plot's left edge: the middle of its
  /// column when drawn by columns, else the middle of its share of the width.
  double XOfSample(std::int64_t k) const;
  /// Where a sample position (pre-trigger samples + seconds x rate; fractional between
  /// samples) lies, in the same pixels; by columns, the column of the nearest sample,
  /// so that a tick at the trigger stands exactly on the trigger's column.
  double XOfPosition(double sample_position) const;

 private:
  std::int64_t samples_;
  int columns_;
};

/// The span a strip's vertical axis shows for values from low to high: 5 % of air
/// above and below, and a span of 2 x fallback_half around a flat signal.
struct ValueSpan {
  double low = 0;
  double high = 0;
  friend bool operator==(const ValueSpan&, const ValueSpan&) = default;
};
ValueSpan PaddedSpan(double low, double high, double fallback_half);

/// Values of span onto the pixel rows top .. top + height - 1: span.high on the top row,
/// span.low on the bottom row.
class ValueAxis {
 public:
  ValueAxis(ValueSpan span, int top, int height) : span_(span), top_(top), height_(height) {}
  double YOf(double value) const;

 private:
  ValueSpan span_;
  int top_;
  int height_;
};

/// One horizontal band of pixel rows.
struct Band {
  int top = 0;
  int height = 0;
  friend bool operator==(const Band&, const Band&) = default;
};

/// count strips stacked over the rows top .. top + height - 1 with gap rows between
/// them; the rows that do not divide evenly go one each to the first strips. A strip is
/// never less than one row high, so too many strips run past the bottom rather than
/// vanish.
std::vector<Band> StripBands(int top, int height, int count, int gap);

}  // namespace memmerge::ui
