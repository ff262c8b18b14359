#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace memmerge::align_detail {

/// A Kaiser-windowed sinc: cutoff x sinc(cutoff x) under a Kaiser window that reaches 0
/// at |x| = half_width; x in samples of the input, cutoff as a share of its Nyquist
/// frequency (1: pass everything the samples hold).
double WindowedSinc(double x, double cutoff, double half_width);

/// WindowedSinc tabulated finely for a resampler: looked up between table points
/// linearly, far faster than the sine and the Bessel function for every tap.
class InterpolationKernel {
 public:
  /// zeros: the sinc's zero crossings on either side that the kernel reaches, in
  /// output samples.
  InterpolationKernel(double cutoff, int zeros);

  double half_width() const { return half_width_; }
  double At(double x) const;

 private:
  double cutoff_;
  double half_width_;
  std::vector<double> table_;  // at x = i / kSteps, 0 <= x <= half_width
};

/// out[i] = the slave's band-limited value at position first + i x step (in its samples);
/// NaN where the position lies outside the slave's record.
void Resample(std::span<const float> slave, double first, double step, const InterpolationKernel& kernel,
              std::span<float> out);

/// The band-limited interpolation of samples at fractional index x: the windowed sinc
/// through the samples within 16 of it.
double BandLimitedValue(std::span<const double> samples, double x);

/// The highest point of the band-limited interpolation of samples (a correlation on
/// whole lags) within one sample of peak, and its height: the peak of the smooth curve
/// the samples come from, where a parabola through three of them would be drawn
/// toward the nearest whole lag.
struct RefinedPeak {
  double position = 0;  // fractional index into samples
  double height = 0;
};
RefinedPeak RefinePeak(std::span<const double> samples, std::size_t peak);

}  // namespace memmerge::align_detail
