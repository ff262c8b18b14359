#include "merge/sinc_kernel.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace memmerge {
namespace {

constexpr int kPhases = 512;
constexpr int kMostTaps = 4096;
constexpr double kPi = 3.14159265358979323846;
// Stop band attenuation the window is laid out for, in dB.
constexpr double kAttenuation = 90;

// sin(pi y) from its series after reduction to |y| <= 1/2: the library's sine may differ
// in its last bit between systems, and the weights must not.
double SinPi(double y) {
  double r = y - 2.0 * std::floor(y / 2.0 + 0.5);  // -1 <= r <= 1
  if (r > 0.5) r = 1.0 - r;
  if (r < -0.5) r = -1.0 - r;
  const double x = kPi * r;
  const double x2 = x * x;
  double term = x;
  double sum = x;
  for (int n = 1; n < 14; ++n) {
    term = -term * x2 / static_cast<double>((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

// The modified Bessel function of the first kind, order 0, from its series.
double BesselI0(double x) {
  const double q = x * x / 4.0;
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k < 200; ++k) {
    term *= q / (static_cast<double>(k) * static_cast<double>(k));
    sum += term;
    if (term < sum * 1e-18) break;
  }
  return sum;
}

}  // namespace

SincKernel::SincKernel(double ratio) {
  const double r = std::abs(ratio);
  // Edges in cycles per slave sample.
  const double pass = r <= 1.0 ? 0.35 : 0.4 / r;
  const double stop = r <= 1.0 ? 0.65 : 0.5 / r;
  const double cutoff = (pass + stop) / 2.0;
  const double transition = stop - pass;
  // Kaiser's estimates of the window's shape and length for the attenuation.
  const double beta = 0.1102 * (kAttenuation - 8.7);
  const int length = static_cast<int>(std::ceil((kAttenuation - 8.0) / (2.285 * 2.0 * kPi * transition))) + 1;
  // A slave more than about 75 times as fast as the master would need more: its band is
  // then cut less sharply, and the tables stay within 9 MB.
  taps_ = std::clamp(length + (length % 2), 4, kMostTaps);
  const double half = taps_ / 2.0;
  const double i0_beta = BesselI0(beta);

  table_.resize(static_cast<std::size_t>((kPhases + 1) * taps_));
  std::vector<double> row(static_cast<std::size_t>(taps_));
  for (int p = 0; p <= kPhases; ++p) {
    const double fraction = static_cast<double>(p) / kPhases;
    double sum = 0;
    for (int t = 0; t < taps_; ++t) {
      const double x = static_cast<double>(t - before()) - fraction;  // distance from the position
      const double u = x / half;
      const double window = u * u >= 1.0 ? 0.0 : BesselI0(beta * std::sqrt(1.0 - u * u)) / i0_beta;
      const double y = 2.0 * cutoff * x;
      const double sinc = y == 0.0 ? 1.0 : SinPi(y) / (kPi * y);
      row[static_cast<std::size_t>(t)] = 2.0 * cutoff * sinc * window;
      sum += row[static_cast<std::size_t>(t)];
    }
    // Each phase passes a constant unchanged.
    for (int t = 0; t < taps_; ++t) {
      table_[static_cast<std::size_t>(p * taps_ + t)] = static_cast<float>(row[static_cast<std::size_t>(t)] / sum);
    }
  }
}

void SincKernel::Weights(double fraction, float* out) const {
  const double phase = fraction * kPhases;
  const int p = std::min(static_cast<int>(phase), kPhases - 1);
  const auto between = static_cast<float>(phase - p);
  const float* a = table_.data() + static_cast<std::size_t>(p * taps_);
  const float* b = a + taps_;
  int t = 0;
#if defined(__SSE2__)
  // The same operations four taps at a time.
  const __m128 w = _mm_set1_ps(between);
  for (; t + 4 <= taps_; t += 4) {
    const __m128 lo = _mm_loadu_ps(a + t);
    _mm_storeu_ps(out + t, _mm_add_ps(lo, _mm_mul_ps(w, _mm_sub_ps(_mm_loadu_ps(b + t), lo))));
  }
#endif
  for (; t < taps_; ++t) out[t] = a[t] + between * (b[t] - a[t]);
}

}  // namespace memmerge
