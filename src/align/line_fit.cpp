#include "align/line_fit.h"

#include <cassert>

namespace memmerge::align_detail {

Line FitLine(std::span<const double> u, std::span<const double> v) {
  assert(u.size() == v.size());
  if (u.empty()) return {};
  const double n = static_cast<double>(u.size());
  double mean_u = 0;
  double mean_v = 0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    mean_u += u[i];
    mean_v += v[i];
  }
  mean_u /= n;
  mean_v /= n;
  // About the means: the segments' positions reach millions of samples, their delays a
  // fraction of one.
  double suu = 0;
  double suv = 0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    suu += (u[i] - mean_u) * (u[i] - mean_u);
    suv += (u[i] - mean_u) * (v[i] - mean_v);
  }
  if (suu == 0) return {mean_v, 0};
  const double slope = suv / suu;
  return {mean_v - slope * mean_u, slope};
}

}  // namespace memmerge::align_detail
