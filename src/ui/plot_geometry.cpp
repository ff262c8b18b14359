#include "ui/plot_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace memmerge::ui {
namespace {

// Steps and tick positions are products of decimal fractions that binary floating
// point holds only nearly: comparisons allow for the last few bits.
constexpr double kSlack = 1e-9;

}  // namespace

double NiceTickStep(double span, double max_steps) {
  if (!(span > 0) || !std::isfinite(span) || !(max_steps >= 1)) return 0;
  const double smallest = span / max_steps;
  const double power = std::pow(10.0, std::floor(std::log10(smallest)));
  for (const double multiple : {1.0, 2.0, 5.0, 10.0}) {
    if (multiple * power >= smallest * (1 - kSlack)) return multiple * power;
  }
  return 10 * power;
}

std::vector<double> NiceTicks(double lo, double hi, double max_steps) {
  const double step = NiceTickStep(hi - lo, max_steps);
  std::vector<double> ticks;
  if (step == 0) return ticks;
  const auto first = static_cast<std::int64_t>(std::ceil(lo / step - kSlack));
  const auto last = static_cast<std::int64_t>(std::floor(hi / step + kSlack));
  // Multiples of the step, not sums of it, so that no error piles up along the axis.
  for (std::int64_t i = first; i <= last; ++i) ticks.push_back(static_cast<double>(i) * step);
  return ticks;
}

std::string TickText(double value, double step) {
  int decimals = 0;
  double scaled = std::abs(step);
  while (decimals < 12 && scaled > 0 && std::abs(scaled - std::round(scaled)) > 1e-6 * scaled) {
    scaled *= 10;
    ++decimals;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string shown = text;
  // A value a rounding error below zero must not read "-0".
  if (shown.front() == '-' && shown.find_first_not_of("-0.") == std::string::npos) shown.erase(0, 1);
  return shown;
}

TimeUnit TimeAxisUnit(double first_seconds, double last_seconds) {
  const double farthest = std::max(std::abs(first_seconds), std::abs(last_seconds));
  if (farthest >= 1 || farthest == 0) return {"s", 1};
  if (farthest >= 1e-3) return {"ms", 1e-3};
  if (farthest >= 1e-6) return {"µs", 1e-6};
  return {"ns", 1e-9};
}

int SampleAxis::ColumnOf(std::int64_t k) const {
  if (samples_ <= 0 || columns_ <= 0) return 0;
  k = std::clamp<std::int64_t>(k, 0, samples_ - 1);
  // Column x holds samples x*N/W up to (x+1)*N/W (integer division, MinMaxColumns), so
  // sample k lies in the column whose end passes k: the last x with x*N/W <= k.
  const std::int64_t columns = columns_;
  const std::int64_t column = ((k + 1) * columns + samples_ - 1) / samples_ - 1;
  return static_cast<int>(std::clamp<std::int64_t>(column, 0, columns - 1));
}

double SampleAxis::XOfSample(std::int64_t k) const {
  if (samples_ <= 0) return 0;
  if (by_columns()) return ColumnOf(k) + 0.5;
  return (static_cast<double>(k) + 0.5) * columns_ / static_cast<double>(samples_);
}

double SampleAxis::XOfPosition(double sample_position) const {
  if (samples_ <= 0) return 0;
  if (by_columns()) {
    const double nearest = std::round(sample_position);
    if (nearest >= 0 && nearest < static_cast<double>(samples_)) {
      return XOfSample(static_cast<std::int64_t>(nearest));
    }
  }
  return (sample_position + 0.5) * columns_ / static_cast<double>(samples_);
}

ValueSpan PaddedSpan(double low, double high, double fallback_half) {
  if (high > low) {
    const double air = (high - low) * 0.05;
    return {low - air, high + air};
  }
  const double half = fallback_half > 0 ? fallback_half : 1;
  return {low - half, low + half};
}

double ValueAxis::YOf(double value) const {
  const double span = span_.high - span_.low;
  if (!(span > 0)) return top_ + (height_ - 1) / 2.0;
  return top_ + (span_.high - value) / span * (height_ - 1);
}

std::vector<Band> StripBands(int top, int height, int count, int gap) {
  std::vector<Band> bands;
  if (count <= 0) return bands;
  const int room = height - gap * (count - 1);
  int base = room / count;
  int extra = room % count;
  if (room < count) {
    base = 1;
    extra = 0;
  }
  int at = top;
  for (int i = 0; i < count; ++i) {
    const int strip = base + (i < extra ? 1 : 0);
    bands.push_back({at, strip});
    at += strip + gap;
  }
  return bands;
}

}  // namespace memmerge::ui
