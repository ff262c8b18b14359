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

/// RoundHalfEven into an integer type; empty when the result does not fit.
template <class Int>
std::optional<Int> RoundHalfEvenTo(double x) {
  const double r = RoundHalfEven(x);
  if (!(r >= static_cast<double>(std::numeric_limits<Int>::min()) &&
        r <= static_cast<double>(std::numeric_limits<Int>::max()))) {
    return std::nullopt;
  }
  return static_cast<Int>(r);
}

}  // namespace memmerge
