/*
 * Places the slave channels into each master row by time rather than sample for sample. Place asks
 * map_ for the slave position (a row index and a fraction) of each master sample. Linear or Sinc,
 * compiled once per master word format, then turns the slave rows around that position into master
 * words; rows outside the slave record get the word for 0. Need keeps the window holding those
 * rows and, for Sinc, a single-precision copy padded to a multiple of four channels. Faults and
 * read failures go back to Place, which offers the faults to the caller's FirstFault.
 */
#include "merge/corrected_merge.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "memfile/rounding.h"
#include "memfile/shown_values.h"
#include "merge/sample_kernels.h"

namespace memmerge::detail {
namespace {

// One flag per slave channel, 1 where it is inverted; channels past the set's size stay 0.
std::vector<char> InvertFlagsOf(const ChannelSet& inverted, std::int64_t channels) {
  std::vector<char> flags(static_cast<std::size_t>(channels), 0);
  for (std::int64_t c = 0; c < channels && c < static_cast<std::int64_t>(inverted.size()); ++c) {
    flags[static_cast<std::size_t>(c)] = inverted.test(static_cast<std::size_t>(c)) ? 1 : 0;
  }
  return flags;
}

// A row of the sinc's copy holds the channels and zeros up to a multiple of four, so
// that four channels are weighed at a time.
std::int64_t StrideOf(std::int64_t channels) { return (channels + 3) / 4 * 4; }

#if defined(__SSE2__)
// Weigh for a stride of 4 × Quads: each quad of channels keeps an even and an odd sum in
// registers, and taps must be even because each pass reads taps t and t + 1.
template <int Quads>
void WeighQuads(const float* rows, std::int64_t stride, const float* weights, int taps, float* sums) {
  __m128 even[Quads], odd[Quads];
  for (int q = 0; q < Quads; ++q) even[q] = odd[q] = _mm_setzero_ps();
  for (int t = 0; t < taps; t += 2) {
    const __m128 w0 = _mm_set1_ps(weights[t]);
    const __m128 w1 = _mm_set1_ps(weights[t + 1]);
    const float* row0 = rows + t * stride;
    const float* row1 = row0 + stride;
    for (int q = 0; q < Quads; ++q) {
      even[q] = _mm_add_ps(even[q], _mm_mul_ps(w0, _mm_loadu_ps(row0 + 4 * q)));
      odd[q] = _mm_add_ps(odd[q], _mm_mul_ps(w1, _mm_loadu_ps(row1 + 4 * q)));
    }
  }
  for (int q = 0; q < Quads; ++q) _mm_storeu_ps(sums + 4 * q, _mm_add_ps(even[q], odd[q]));
}
#endif

// sums[c] = the weighted sum of column c over taps rows (an even number), stride floats
// apart: the even taps and the odd taps each added in order, then the two sums, so that
// two additions are under way at a time. The vector loops add in the same order, lane by
// lane, so every system gets the same sums.
void Weigh(const float* rows, std::int64_t stride, const float* weights, int taps, float* sums) {
#if defined(__SSE2__)
  // Strides 4 to 16 (up to 16 channels) take a vector loop; wider strides take the scalar loop
  // below.
  switch (stride) {
    case 4:
      return WeighQuads<1>(rows, stride, weights, taps, sums);
    case 8:
      return WeighQuads<2>(rows, stride, weights, taps, sums);
    case 12:
      return WeighQuads<3>(rows, stride, weights, taps, sums);
    case 16:
      return WeighQuads<4>(rows, stride, weights, taps, sums);
    default:
      break;
  }
#endif
  for (std::int64_t c = 0; c < stride; ++c) {
    float even = 0.0f, odd = 0.0f;
    for (int t = 0; t < taps; t += 2) {
      even = even + weights[t] * rows[t * stride + c];
      odd = odd + weights[t + 1] * rows[(t + 1) * stride + c];
    }
    sums[c] = even + odd;
  }
}

// The values a master word can hold: -8,192..24,575 for Offset8192, -32,768..32,767 for Signed16.
template <WordFormat Layout>
constexpr int kLowest = Layout == WordFormat::Offset8192 ? kOffset8192Min : -32768;
template <WordFormat Layout>
constexpr int kHighest = Layout == WordFormat::Offset8192 ? kOffset8192Max : 32767;

// A slave value as the master's word: negated where inverted, held within what the word
// holds (an interpolation rings beyond a clipped signal's limits), rounded half to even.
template <WordFormat Layout>
void PutValue(double v, bool inverted, StoredWord& target) {
  if (inverted) v = -v;
  // After the clamp Encode cannot fail: 25,000 in Offset8192 becomes 24,575 before rounding.
  v = std::clamp(v, static_cast<double>(kLowest<Layout>), static_cast<double>(kHighest<Layout>));
  Encode<Layout>(RoundHalfEvenInt(v), target);
}

// PutValue for each channel's sum. The vector loop does the same: the sign flipped, the
// same limits (exact in single precision), the processor's rounding, which must then
// round half to even.
template <WordFormat Layout>
void PutSums(const float* sums, const std::vector<char>& inverted, const std::uint32_t* signs, bool hardware,
             std::int64_t channels, StoredWord* target) {
  // The scalar tail takes the channels the vector loop left, or every channel when the processor
  // does not round half to even.
  std::int64_t c = 0;
#if defined(__SSE2__)
  if (hardware) {
    const __m128 low = _mm_set1_ps(static_cast<float>(kLowest<Layout>));
    const __m128 high = _mm_set1_ps(static_cast<float>(kHighest<Layout>));
    for (; c + 4 <= channels; c += 4) {
      // XOR with 0x80000000 flips the sign bit, negating the inverted channels; padding lanes have
      // a mask of 0.
      __m128 v = _mm_xor_ps(_mm_loadu_ps(sums + c),
                            _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(signs + c))));
      v = _mm_min_ps(_mm_max_ps(v, low), high);
      // Converts in the processor's rounding mode, hence the hardware flag: 2.5 becomes 2 only
      // when that mode rounds half to even.
      __m128i words = _mm_cvtps_epi32(v);
      // Offset8192 stores value + 8,192: -8,192 becomes 0 and 24,575 becomes 32,767, so the
      // saturating pack never clips.
      if constexpr (Layout == WordFormat::Offset8192) words = _mm_add_epi32(words, _mm_set1_epi32(kOffset8192));
      words = _mm_packs_epi32(words, words);                                     // every value fits 16 bits
      // Swaps the bytes of each 16-bit lane so the more significant byte comes first in memory:
      // 0x1234 is stored as 0x12, 0x34.
      words = _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));  // high byte first
      // Stores only the low 64 bits: the four words.
      _mm_storel_epi64(reinterpret_cast<__m128i*>(target + c), words);
    }
  }
#else
  (void)signs;
  (void)hardware;
#endif
  for (; c < channels; ++c) PutValue<Layout>(sums[c], inverted[static_cast<std::size_t>(c)] != 0, target[c]);
}

}  // namespace

// A time correction always places by time; without one, only sinc resampling of a case
// IsAlignedCase rejects does.
bool PlacedByTime(const DataMergeInput& input) {
  if (input.correction) return true;
  return input.resampling == Resampling::Sinc && !IsAlignedCase(input);
}

// The window holds at least 2 × taps + 2 rows for sinc and 2 for linear, which reads rows i and i
// + 1.
CorrectedMerge::CorrectedMerge(const DataMergeInput& in, std::int64_t slave_rows, std::int64_t first_column,
                               std::int64_t width)
    : in_(in),
      cs_(in.slave_header.AnalogChannelCount()),
      ns_(in.slave_header.TotalSampleCount),
      first_column_(first_column),
      width_(width),
      map_(in.slave_header.SamplingRateHz, in.master_header.SamplingRateHz, in.slave_pretrigger, in.master_pretrigger,
           in.correction.value_or(TimeCorrection{})),
      kernel_(in.resampling == Resampling::Sinc ? std::optional<SincKernel>(map_.ratio()) : std::nullopt),
      stride_(StrideOf(cs_)),
      inverted_(InvertFlagsOf(in.slave_inverted, cs_)),
      window_(in, std::max<std::int64_t>(slave_rows, kernel_ ? 2 * kernel_->taps() + 2 : 2)) {
  if (!kernel_) return;
  const std::int64_t capacity = std::max<std::int64_t>(slave_rows, 2 * kernel_->taps() + 2);
  // rows_ mirrors the window row for row in single precision; gathered_ holds one set of taps
  // built at the record's ends; sums_ holds one sum per column, padding included.
  rows_.resize(static_cast<std::size_t>(capacity * stride_));
  gathered_.resize(static_cast<std::size_t>(kernel_->taps() * stride_));
  weights_.resize(static_cast<std::size_t>(kernel_->taps()));
  sums_.resize(static_cast<std::size_t>(stride_));
  signs_.assign(static_cast<std::size_t>(stride_), 0);
  for (std::int64_t c = 0; c < cs_; ++c) signs_[static_cast<std::size_t>(c)] = inverted_[c] ? 0x80000000u : 0u;
}

// A read failure ends the call without offering faults; otherwise the window's fault is offered as
// SlaveValues and the interpolation's as Interpolation.
Status CorrectedMerge::Place(std::int64_t k0, std::int64_t count, StoredWord* merged, FirstFault& first) {
  positions_.resize(static_cast<std::size_t>(count));
  for (std::int64_t r = 0; r < count; ++r) positions_[static_cast<std::size_t>(r)] = map_[k0 + r];
  const Outcome outcome = WithWordFormat(in_.master_header.Format, [&]<WordFormat Layout>() {
    return kernel_ ? Sinc<Layout>(k0, count, merged) : Linear<Layout>(k0, count, merged);
  });
  if (!outcome.window.read) return outcome.window.read;
  first.Offer(outcome.window.fault, Check::SlaveValues);
  first.Offer(outcome.fault, Check::Interpolation);
  return {};
}

Status CorrectedMerge::Drain(FirstFault& first) {
  const WindowStatus drained = window_.Drain();
  if (!drained.read) return drained.read;
  first.Offer(drained.fault, Check::SlaveValues);
  return {};
}

// Fetches only when the window lacks a row of lo..hi; the float copy is rebuilt only when the
// window's bounds have moved, so master rows within the same stretch copy nothing.
WindowStatus CorrectedMerge::Need(std::int64_t lo, std::int64_t hi) {
  if (!window_.Holds(lo, hi)) {
    if (WindowStatus fetched = window_.Fetch(lo, hi); !fetched) return fetched;
  }
  if (!kernel_ || (rows_first_ == window_.first_row() && rows_end_ == window_.end_row())) return {};
  rows_first_ = window_.first_row();
  rows_end_ = window_.end_row();
  for (std::int64_t j = rows_first_; j < rows_end_; ++j) {
    const double* from = window_.Row(j);
    float* to = rows_.data() + (j - rows_first_) * stride_;
    for (std::int64_t c = 0; c < cs_; ++c) to[c] = static_cast<float>(from[c]);  // 16-bit values: exact
    // Zero padding keeps the padding columns' sums zero.
    std::fill(to + cs_, to + stride_, 0.0f);
  }
  return {};
}

template <WordFormat MasterLayout>
CorrectedMerge::Outcome CorrectedMerge::Linear(std::int64_t k0, std::int64_t count, StoredWord* merged) {
  StoredWord fill{};
  Encode<MasterLayout>(0, fill);
  // The first fault ends the block. Negating -32,768 gives 32,768, which no 16-bit word holds; a
  // value the master format cannot hold, such as 30,000 in Offset8192, is Unencodable.
  const auto finish = [&](int v, std::int64_t c, std::int64_t k, StoredWord& target) {
    if (inverted_[static_cast<std::size_t>(c)]) {
      if (v == -32768) return Fault{Fault::CannotNegate, c, k, 0, 0, {}, true};
      v = -v;
    }
    if (!Encode<MasterLayout>(v, target)) return Fault{Fault::Unencodable, c, k, v, 0, {}, true};
    return Fault{};
  };
  for (std::int64_t r = 0; r < count; ++r) {
    const std::int64_t k = k0 + r;
    const SlavePosition x = positions_[static_cast<std::size_t>(r)];
    StoredWord* target = merged + r * width_ + first_column_;
    if (!InRecord(x)) {
      std::fill(target, target + cs_, fill);
      continue;
    }
    const std::int64_t i = x.index;
    // A fraction of exactly 0 copies the slave value without interpolating.
    if (x.fraction == 0.0) {
      if (WindowStatus status = Need(i, i); !status) return {status, {}};
      const double* y = window_.Row(i);
      for (std::int64_t c = 0; c < cs_; ++c) {
        if (const Fault f = finish(static_cast<int>(y[c]), c, k, target[c])) return {{}, f};
      }
      continue;
    }
    if (WindowStatus status = Need(i, i + 1); !status) return {status, {}};
    const double* y0 = window_.Row(i);
    const double* y1 = window_.Row(i + 1);
    for (std::int64_t c = 0; c < cs_; ++c) {
      const auto a = static_cast<int>(y0[c]);
      const auto b = static_cast<int>(y1[c]);
      // The difference must pass Fits16. Example: a = 10, b = 13 and fraction 0.5 give 11.5,
      // rounded half to even to 12.
      const int d = b - a;
      if (!Fits16(d)) return {{}, Fault{Fault::DifferenceTooLarge, c, k, b, a, {}, true}};
      const int v = RoundHalfEvenInt(x.fraction * static_cast<double>(d) + static_cast<double>(a));
      if (const Fault f = finish(v, c, k, target[c])) return {{}, f};
    }
  }
  return {};
}

template <WordFormat MasterLayout>
CorrectedMerge::Outcome CorrectedMerge::Sinc(std::int64_t /*k0*/, std::int64_t count, StoredWord* merged) {
  StoredWord fill{};
  Encode<MasterLayout>(0, fill);
  const int taps = kernel_->taps();
  // When false, PutSums uses only its scalar path.
  const bool hardware = HardwareRoundsHalfToEven();
  for (std::int64_t r = 0; r < count; ++r) {
    const SlavePosition x = positions_[static_cast<std::size_t>(r)];
    StoredWord* target = merged + r * width_ + first_column_;
    if (!InRecord(x)) {
      std::fill(target, target + cs_, fill);
      continue;
    }
    // An exact sample goes through the same clamp and rounding as a weighted sum.
    if (x.fraction == 0.0) {
      if (WindowStatus status = Need(x.index, x.index); !status) return {status, {}};
      const double* y = window_.Row(x.index);
      for (std::int64_t c = 0; c < cs_; ++c) {
        PutValue<MasterLayout>(y[c], inverted_[static_cast<std::size_t>(c)] != 0, target[c]);
      }
      continue;
    }
    // The taps start before() rows ahead of the index: with before() 3 and 8 taps, index 100 reads
    // rows 97..104.
    const std::int64_t lo = x.index - kernel_->before();
    const std::int64_t hi = lo + taps - 1;
    const float* rows = nullptr;
    if (lo >= 0 && hi < ns_) {
      if (WindowStatus status = Need(lo, hi); !status) return {status, {}};
      // Inside the record the taps are read in place from the float copy.
      rows = rows_.data() + (lo - rows_first_) * stride_;
    } else {
      // Near an end of the record the first or the last sample stands for the rows
      // beyond it.
      const std::int64_t first_row = std::max<std::int64_t>(lo, 0);
      const std::int64_t last_row = std::min<std::int64_t>(hi, ns_ - 1);
      if (WindowStatus status = Need(first_row, last_row); !status) return {status, {}};
      for (int t = 0; t < taps; ++t) {
        // Example: lo = -2 reads row 0 for taps 0, 1 and 2.
        const std::int64_t j = std::clamp<std::int64_t>(lo + t, first_row, last_row);
        std::memcpy(gathered_.data() + t * stride_, rows_.data() + (j - rows_first_) * stride_,
                    static_cast<std::size_t>(stride_) * sizeof(float));
      }
      rows = gathered_.data();
    }
    // Weights for this fraction, then one sum per column, then the words with negation, clamp and
    // rounding.
    kernel_->Weights(x.fraction, weights_.data());
    Weigh(rows, stride_, weights_.data(), taps, sums_.data());
    PutSums<MasterLayout>(sums_.data(), inverted_, signs_.data(), hardware, cs_, target);
  }
  return {};
}

}  // namespace memmerge::detail
