/*
 * Band-limited interpolation built on a Kaiser-windowed sinc. WindowedSinc evaluates the kernel
 * directly. InterpolationKernel tabulates it once, so that Resample can weigh many slave taps per
 * output sample cheaply. BandLimitedValue and RefinePeak evaluate the same kernel on a correlation
 * to find its peak between whole lags.
 */
#include "align/band_limited.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace memmerge::align_detail {
namespace {

// A Kaiser window's shape: 8 keeps the kernel's leakage near 80 dB below its passband.
constexpr double kKaiserBeta = 8.0;
// Table points per input sample for InterpolationKernel.
constexpr int kSteps = 512;
// The sinc's zero crossings on either side used to interpolate a correlation.
constexpr int kRefinementZeros = 16;

// The modified Bessel function of order 0 by its power series, which converges fast for
// the window's arguments (up to kKaiserBeta).
double BesselI0(double x) {
  double sum = 1;
  double term = 1;
  for (int k = 1; k < 50; ++k) {
    // Each term is the previous one times (x/2k)^2, so term k is (x/2)^(2k)/(k!)^2. The loop stops
    // once a term falls below 1e-17 of the sum, too small to change it in double, or after 49
    // terms.
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < 1e-17 * sum) break;
  }
  return sum;
}

}  // namespace

double WindowedSinc(double x, double cutoff, double half_width) {
  const double ax = std::abs(x);
  if (ax >= half_width) return 0;
  const double t = ax / half_width;
  const double window = BesselI0(kKaiserBeta * std::sqrt(1 - t * t)) / BesselI0(kKaiserBeta);
  const double u = std::numbers::pi * cutoff * ax;
  // At x = 0, sin(u)/u is 0/0, so its limit 1 is used and the kernel's centre value is cutoff.
  const double sinc = u < 1e-12 ? 1.0 : std::sin(u) / u;
  return cutoff * sinc * window;
}

InterpolationKernel::InterpolationKernel(double cutoff, int zeros) : cutoff_(cutoff), half_width_(zeros / cutoff) {
  // Two points past half_width let At interpolate right up to the edge. Cutoff 1 with 16 zeros
  // gives half_width 16 and 16 x 512 + 2 = 8194 points.
  const auto points = static_cast<std::size_t>(std::ceil(half_width_ * kSteps)) + 2;
  table_.resize(points);
  for (std::size_t i = 0; i < points; ++i)
    table_[i] = WindowedSinc(static_cast<double>(i) / kSteps, cutoff_, half_width_);
}

double InterpolationKernel::At(double x) const {
  const double ax = std::abs(x) * kSteps;
  const auto i = static_cast<std::size_t>(ax);
  // Past the table the kernel is 0, as WindowedSinc is beyond half_width.
  if (i + 1 >= table_.size()) return 0;
  const double f = ax - static_cast<double>(i);
  return table_[i] + f * (table_[i + 1] - table_[i]);
}

void Resample(std::span<const float> slave, double first, double step, const InterpolationKernel& kernel,
              std::span<float> out) {
  const auto size = static_cast<std::int64_t>(slave.size());
  const double last = static_cast<double>(size - 1);
  const double reach = kernel.half_width();
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double position = first + static_cast<double>(i) * step;
    // The comparison is written negated so that a NaN position also gives NaN.
    if (!(position >= 0 && position <= last)) {
      out[i] = std::numeric_limits<float>::quiet_NaN();
      continue;
    }
    // Only taps within the kernel's reach that lie inside the record are summed. For example,
    // position 10.25 with reach 4 takes samples 7 to 14.
    const auto from = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil(position - reach)));
    const auto to = std::min<std::int64_t>(size - 1, static_cast<std::int64_t>(std::floor(position + reach)));
    double sum = 0;
    for (std::int64_t j = from; j <= to; ++j)
      sum += slave[static_cast<std::size_t>(j)] * kernel.At(position - static_cast<double>(j));
    out[i] = static_cast<float>(sum);
  }
}

double BandLimitedValue(std::span<const double> samples, double x) {
  const auto count = static_cast<std::int64_t>(samples.size());
  const auto centre = static_cast<std::int64_t>(std::lround(x));
  double sum = 0;
  // One extra sample on each side covers the rounding of x to centre. Farther samples lie beyond
  // the 16-sample half width and weigh 0.
  const auto from = std::max<std::int64_t>(0, centre - kRefinementZeros - 1);
  const auto to = std::min<std::int64_t>(count - 1, centre + kRefinementZeros + 1);
  for (std::int64_t m = from; m <= to; ++m) {
    sum += samples[static_cast<std::size_t>(m)] * WindowedSinc(x - static_cast<double>(m), 1.0, kRefinementZeros);
  }
  return sum;
}

RefinedPeak RefinePeak(std::span<const double> samples, std::size_t peak) {
  const auto centre = static_cast<std::int64_t>(peak);
  const auto height = [&](double x) { return BandLimitedValue(samples, x); };
  // Golden-section search: the interpolated peak is one smooth hump within a sample of
  // the highest whole lag.
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  double a = static_cast<double>(centre) - 1;
  double b = static_cast<double>(centre) + 1;
  double c = b - ratio * (b - a);
  // c and d split [a, b] at the golden ratio, so each step keeps one of them as the next probe and
  // needs only one new height.
  double d = a + ratio * (b - a);
  double hc = height(c);
  double hd = height(d);
  // Each step shrinks the interval by about 0.618, so from width 2 about 45 steps reach 1e-9.
  while (b - a > 1e-9) {
    if (hc > hd) {
      b = d;
      d = c;
      hd = hc;
      c = b - ratio * (b - a);
      hc = height(c);
    } else {
      a = c;
      c = d;
      hc = hd;
      d = a + ratio * (b - a);
      hd = height(d);
    }
  }
  const double position = (a + b) / 2;
  return {position, height(position)};
}

}  // namespace memmerge::align_detail
