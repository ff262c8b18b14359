#pragma once

// The per-sample loops of the data merge: copying columns, decoding a slave's words into
// values on the master's scale, and interpolating between two slave rows. Every vector
// loop does the very operations of the plain one, in the same order, so the words come
// out the same; they only skip checks that the values they are given cannot fail.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "memfile/rounding.h"
#include "memfile/word_format.h"

namespace memmerge::detail {

inline bool Fits16(int v) { return v >= -32768 && v <= 32767; }

// A 16-bit value times the scale factor, rounded half to even. The factor is 1, 4 or a
// quarter: a 16-bit value is exact in single precision and its product with these is
// exact in double, so integer arithmetic gives the very same results.
enum class Scale { One, Four, Quarter, Other };

inline Scale ScaleOf(float factor) {
  if (factor == 1.0f) return Scale::One;
  if (factor == 4.0f) return Scale::Four;
  if (factor == 0.25f) return Scale::Quarter;
  return Scale::Other;
}

template <Scale S>
inline int Scaled(int value, double factor) {
  if constexpr (S == Scale::One) {
    return value;
  } else if constexpr (S == Scale::Four) {
    return value * 4;
  } else if constexpr (S == Scale::Quarter) {
    const int quotient = value >> 2;  // rounds toward minus infinity
    const int remainder = value & 3;  // so that value = 4 x quotient + remainder
    return quotient + (remainder == 3 || (remainder == 2 && (quotient & 1) != 0));
  } else {
    return RoundHalfEvenInt(static_cast<double>(static_cast<float>(value)) * factor);
  }
}

template <class Body>
auto WithScale(float factor, Body&& body) {
  switch (ScaleOf(factor)) {
    case Scale::One:
      return body.template operator()<Scale::One>();
    case Scale::Four:
      return body.template operator()<Scale::Four>();
    case Scale::Quarter:
      return body.template operator()<Scale::Quarter>();
    case Scale::Other:
      break;
  }
  return body.template operator()<Scale::Other>();
}

template <std::size_t Bytes>
void CopyRowsOf(const StoredWord* from, std::int64_t from_width, StoredWord* to, std::int64_t to_width,
                std::int64_t count) {
  for (std::int64_t r = 0; r < count; ++r) std::memcpy(to + r * to_width, from + r * from_width, Bytes);
}

template <std::size_t... Columns>
bool CopyRowsOfKnownWidth(std::index_sequence<Columns...>, const StoredWord* from, std::int64_t from_width,
                          StoredWord* to, std::int64_t to_width, std::int64_t columns, std::int64_t count) {
  return ((columns == static_cast<std::int64_t>(Columns) + 1 &&
           (CopyRowsOf<2 * (Columns + 1)>(from, from_width, to, to_width, count), true)) ||
          ...);
}

/// count rows of columns words each, from rows of from_width words into rows of to_width
/// words. A side has at most 16 channels: a copy of a size known when compiled is a few
/// moves, where a call to memcpy per row would cost more than its bytes.
inline void CopyColumns(const StoredWord* from, std::int64_t from_width, StoredWord* to, std::int64_t to_width,
                        std::int64_t columns, std::int64_t count) {
  if (CopyRowsOfKnownWidth(std::make_index_sequence<16>(), from, from_width, to, to_width, columns, count)) return;
  const std::size_t bytes = static_cast<std::size_t>(columns) * sizeof(StoredWord);
  for (std::int64_t r = 0; r < count; ++r) std::memcpy(to + r * to_width, from + r * from_width, bytes);
}

/// The smallest and largest of a run of values.
struct ValueRange {
  int low = INT_MAX;
  int high = INT_MIN;

  void Add(int value) {
    low = std::min(low, value);
    high = std::max(high, value);
  }
  void Add(const ValueRange& other) {
    low = std::min(low, other.low);
    high = std::max(high, other.high);
  }
};

/// Decodes count stored words of format F into values on the master's scale, as doubles
/// (exact: they are 16-bit integers), and widens range by them. False when a word does
/// not decode or its scaled value leaves 16 bits: then the values are not all written,
/// and the caller finds the word with the plain loop.
template <WordFormat F, Scale S>
bool DecodeScaled(const std::uint8_t* bytes, std::size_t count, double factor, double* values, ValueRange& range) {
  std::size_t i = 0;
#if defined(__SSE2__)
  if constexpr (S != Scale::Other) {
    const __m128i zero = _mm_setzero_si128();
    __m128i bad = zero;
    __m128i low = _mm_set1_epi16(32767);
    __m128i high = _mm_set1_epi16(-32768);
    for (; i + 8 <= count; i += 8) {
      const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * i));
      __m128i v = _mm_or_si128(_mm_slli_epi16(stored, 8), _mm_srli_epi16(stored, 8));  // high byte first
      if constexpr (F == WordFormat::Offset8192) {
        bad = _mm_or_si128(bad, _mm_cmplt_epi16(v, zero));  // first byte 0x80 or more
        v = _mm_sub_epi16(v, _mm_set1_epi16(kOffset8192));
      }
      if constexpr (S == Scale::Four) {
        bad = _mm_or_si128(
            bad, _mm_or_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(8191)), _mm_cmplt_epi16(v, _mm_set1_epi16(-8192))));
        v = _mm_slli_epi16(v, 2);
      } else if constexpr (S == Scale::Quarter) {
        const __m128i quotient = _mm_srai_epi16(v, 2);
        const __m128i remainder = _mm_and_si128(v, _mm_set1_epi16(3));
        const __m128i odd = _mm_and_si128(quotient, _mm_set1_epi16(1));
        // All ones where the quarter rounds up: remainder 3, or 2 with an odd quotient.
        const __m128i up = _mm_or_si128(_mm_cmpeq_epi16(remainder, _mm_set1_epi16(3)),
                                        _mm_cmpeq_epi16(_mm_add_epi16(remainder, odd), _mm_set1_epi16(3)));
        v = _mm_sub_epi16(quotient, up);
      }
      low = _mm_min_epi16(low, v);
      high = _mm_max_epi16(high, v);
      const __m128i lo32 = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
      const __m128i hi32 = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
      _mm_storeu_pd(values + i, _mm_cvtepi32_pd(lo32));
      _mm_storeu_pd(values + i + 2, _mm_cvtepi32_pd(_mm_shuffle_epi32(lo32, 0xEE)));
      _mm_storeu_pd(values + i + 4, _mm_cvtepi32_pd(hi32));
      _mm_storeu_pd(values + i + 6, _mm_cvtepi32_pd(_mm_shuffle_epi32(hi32, 0xEE)));
    }
    if (_mm_movemask_epi8(bad) != 0) return false;
    alignas(16) std::int16_t lows[8], highs[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
    if (i > 0) {
      for (int lane = 0; lane < 8; ++lane) {
        range.Add(lows[lane]);
        range.Add(highs[lane]);
      }
    }
  }
#endif
  for (; i < count; ++i) {
    const StoredWord word{bytes[2 * i], bytes[2 * i + 1]};
    int value = 0;
    if (!Decode<F>(word, value)) return false;
    const int scaled = Scaled<S>(value, factor);
    if (!Fits16(scaled)) return false;
    range.Add(scaled);
    values[i] = scaled;
  }
  return true;
}

/// Whether every interpolation between values of the range keeps to 16 bits and to the
/// master's format, negated or not: the differences of two values fit 16 bits, and an
/// interpolated value lies between its two neighbours.
template <WordFormat MasterLayout, bool AnyInverted>
bool InterpolationCannotFail(const ValueRange& range) {
  if (range.low > range.high) return true;  // no value
  if (range.high - range.low > 32767) return false;
  if constexpr (MasterLayout == WordFormat::Offset8192) {
    if (range.low < kOffset8192Min || range.high > kOffset8192Max) return false;
    if (AnyInverted && range.high > -kOffset8192Min) return false;  // -v down to -8192 only
  } else {
    if (AnyInverted && range.low == -32768) return false;
  }
  return true;
}

#if defined(__SSE2__)
/// One master sample's slave columns: f x (y1 - y0) + y0 for every channel, in double
/// precision, rounded half to even by the processor (which must round so), negated where
/// negate holds -1, written in the master's format. Only for values of which
/// InterpolationCannotFail holds.
template <WordFormat MasterLayout, bool AnyInverted>
inline void InterpolateRow(double f, const double* y0, const double* y1, const std::int32_t* negate,
                           std::int64_t channels, StoredWord* target) {
  const __m128d f2 = _mm_set1_pd(f);
  std::int64_t c = 0;
  for (; c + 4 <= channels; c += 4) {
    const __m128d a_low = _mm_loadu_pd(y0 + c);
    const __m128d a_high = _mm_loadu_pd(y0 + c + 2);
    const __m128d low = _mm_add_pd(_mm_mul_pd(f2, _mm_sub_pd(_mm_loadu_pd(y1 + c), a_low)), a_low);
    const __m128d high = _mm_add_pd(_mm_mul_pd(f2, _mm_sub_pd(_mm_loadu_pd(y1 + c + 2), a_high)), a_high);
    __m128i v = _mm_unpacklo_epi64(_mm_cvtpd_epi32(low), _mm_cvtpd_epi32(high));
    if constexpr (AnyInverted) {
      const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(negate + c));
      v = _mm_sub_epi32(_mm_xor_si128(v, mask), mask);
    }
    if constexpr (MasterLayout == WordFormat::Offset8192) v = _mm_add_epi32(v, _mm_set1_epi32(kOffset8192));
    __m128i words = _mm_packs_epi32(v, v);                                     // every value fits the word's 16 bits
    words = _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));  // high byte first
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target + c), words);
  }
  for (; c < channels; ++c) {
    int v = RoundHalfEvenHardware(f * (y1[c] - y0[c]) + y0[c]);
    if constexpr (AnyInverted) v = (v ^ negate[c]) - negate[c];
    Encode<MasterLayout>(v, target[c]);
  }
}
#endif

}  // namespace memmerge::detail
