/*
 * Maps master sample indices to fractional slave sample positions, slave rate times k over master
 * rate plus an origin that lines up the two pretriggers. It also picks the factor that scales
 * slave words into the master's word format. Fill writes a range of the map, with an SSE2 path
 * doing the same double arithmetic two entries at a time. BuildSlavePositionMap builds a whole map
 * entry by entry.
 */
#include "merge/slave_time_map.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace memmerge {

float SampleScaleFactorFor(WordFormat master, WordFormat slave) {
  // Only these two format pairings scale; equal formats and any other pairing get 1.
  if (master == WordFormat::Offset8192 && slave == WordFormat::Signed16) return 4.0f;
  if (master == WordFormat::Signed16 && slave == WordFormat::Offset8192) return 1.0f / 4.0f;
  return 1.0f;
}

float SlavePositionOrigin(float slave_rate_hz, float master_rate_hz, std::int32_t slave_pretrigger,
                          std::int32_t master_pretrigger) {
  // The master pretrigger is converted into slave samples in double. For example, slave 2000 Hz,
  // master 1000 Hz, slave pretrigger 500 and master pretrigger 100 give 500 - 200000/1000 = 300.
  const double product = static_cast<double>(slave_rate_hz) * static_cast<double>(master_pretrigger);
  const double quotient = product / static_cast<double>(master_rate_hz);
  return static_cast<float>(static_cast<double>(slave_pretrigger) - quotient);
}

SlavePositionMap::SlavePositionMap(float slave_rate_hz, float master_rate_hz, std::int32_t slave_pretrigger,
                                   std::int32_t master_pretrigger)
    : slave_rate_(slave_rate_hz),
      master_rate_(master_rate_hz),
      origin_(SlavePositionOrigin(slave_rate_hz, master_rate_hz, slave_pretrigger, master_pretrigger)) {}

void SlavePositionMap::Fill(std::int64_t first, std::int64_t count, float* out) const {
  std::int64_t r = 0;
  // Entry 0 is stored as the origin itself.
  if (first == 0 && count > 0) out[r++] = origin_;
#if defined(__SSE2__)
  // Two entries at a time with the same operations; the conversion to single rounds as
  // the scalar one does, by the processor's rounding mode. k below 2^31 is exact as a
  // 32-bit integer.
  const __m128d slave_rate = _mm_set1_pd(slave_rate_);
  const __m128d master_rate = _mm_set1_pd(master_rate_);
  const __m128d origin = _mm_set1_pd(static_cast<double>(origin_));
  for (; r + 2 <= count; r += 2) {
    const auto k = static_cast<std::int32_t>(first + r);
    // _mm_set_epi32 takes the highest lane first, so lane 0 holds k and lane 1 holds k + 1,
    // matching out[r] and out[r + 1].
    const __m128d k2 = _mm_cvtepi32_pd(_mm_set_epi32(0, 0, k + 1, k));
    // Computes slave_rate * k, then divides by master_rate and adds the origin, all in double, and
    // rounds to single precision once.
    const __m128 x = _mm_cvtpd_ps(_mm_add_pd(_mm_div_pd(_mm_mul_pd(slave_rate, k2), master_rate), origin));
    // Stores only the low two floats, the two converted entries.
    _mm_storel_pi(reinterpret_cast<__m64*>(out + r), x);
  }
#endif
  // Finishes an odd remainder, or every entry when SSE2 is not available.
  for (; r < count; ++r) out[r] = (*this)[first + r];
}

std::vector<float> BuildSlavePositionMap(float slave_rate_hz, float master_rate_hz, std::int32_t slave_pretrigger,
                                         std::int32_t master_pretrigger, std::int64_t count) {
  const SlavePositionMap map(slave_rate_hz, master_rate_hz, slave_pretrigger, master_pretrigger);
  // At least one entry is made, even for a count of zero or less, so entry 0, the origin, always
  // exists.
  std::vector<float> entries(static_cast<std::size_t>(count < 1 ? 1 : count));
  for (std::size_t k = 0; k < entries.size(); ++k) entries[k] = map[static_cast<std::int64_t>(k)];
  return entries;
}

}  // namespace memmerge
