#pragma once

#include <span>

namespace memmerge::align_detail {

/// v = intercept + slope x u.
struct Line {
  double intercept = 0;
  double slope = 0;
  double At(double u) const { return intercept + slope * u; }
};

/// The least-squares line through the points (u[i], v[i]); through one point, or points
/// at one u, the level line at their mean. No point: the line 0.
Line FitLine(std::span<const double> u, std::span<const double> v);

}  // namespace memmerge::align_detail
