#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace memmerge {

/// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
/// Independent of the floating-point rounding mode. Non-finite values pass through.
inline double RoundHalfEven(double x) {
  if (!std::isfinite(x)) return x;
  const double below = std::floor(x);
  const double fraction = x - below;  // exact: below is the integer part of x
  if (fraction > 0.5) return below + 1.0;
  if (fraction < 0.5) return below;
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

/// RoundHalfEven into an integer type of at most 32 bits; empty when the result does
/// not fit (or x is not finite). Cheap enough for per-sample use.
template <class Int>
std::optional<Int> RoundHalfEvenTo(double x) {
  static_assert(sizeof(Int) <= 4, "the integer conversion below is exact only for small values");
  if (!(x > -4.0e15 && x < 4.0e15)) return std::nullopt;  // far outside any 32-bit range, or NaN
  // Truncation and its remainder are exact below 2^52, so no library rounding is needed.
  const auto truncated = static_cast<std::int64_t>(x);
  const double remainder = x - static_cast<double>(truncated);
  std::int64_t r = truncated;
  if (remainder > 0.5 || (remainder == 0.5 && (truncated & 1) != 0)) {
    ++r;
  } else if (remainder < -0.5 || (remainder == -0.5 && (truncated & 1) != 0)) {
    --r;
  }
  if (r < std::numeric_limits<Int>::min() || r > std::numeric_limits<Int>::max()) return std::nullopt;
  return static_cast<Int>(r);
}

/// RoundHalfEven for values known to lie well inside 32 bits (|x| < 2^31), for the
/// merge's per-sample loops: truncation and its remainder are exact there, so no library
/// call is needed.
inline int RoundHalfEvenInt(double x) {
  const int truncated = static_cast<int>(x);
  const double remainder = x - static_cast<double>(truncated);
  const int odd = truncated & 1;
  return truncated + ((remainder > 0.5) | ((remainder == 0.5) & odd)) -
         ((remainder < -0.5) | ((remainder == -0.5) & odd));
}

/// Whether the processor's conversion to integers rounds to nearest with halves to even,
/// its default mode; RoundHalfEvenHardware may only be used when it does.
#if defined(__SSE2__)
inline bool HardwareRoundsHalfToEven() { return (_mm_getcsr() & 0x6000) == 0; }
/// RoundHalfEvenInt in one instruction.
inline int RoundHalfEvenHardware(double x) { return _mm_cvtsd_si32(_mm_set_sd(x)); }
#else
inline bool HardwareRoundsHalfToEven() { return false; }
inline int RoundHalfEvenHardware(double x) { return RoundHalfEvenInt(x); }
#endif

template <bool Hardware>
inline int RoundHalfEvenTo32(double x) {
  if constexpr (Hardware) {
    return RoundHalfEvenHardware(x);
  } else {
    return RoundHalfEvenInt(x);
  }
}

}  // namespace memmerge
