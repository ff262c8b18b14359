#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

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

}  // namespace memmerge
