#include "merge/corrected_time_map.h"

#include <cmath>

namespace memmerge {
namespace {

// Error-free transformations of double arithmetic (Knuth's sum, Dekker's product), so
// that a product and a sum are kept with their rounding errors. No fused multiply-add:
// the build keeps contractions off, and the results are the same on every system.
struct Twice {
  double hi = 0;
  double lo = 0;
};

Twice TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

Twice QuickTwoSum(double a, double b) {  // |a| >= |b|
  const double s = a + b;
  return {s, b - (s - a)};
}

Twice Split(double a) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double hi = c - (c - a);
  return {hi, a - hi};
}

Twice TwoProduct(double a, double b) {
  const double p = a * b;
  const Twice x = Split(a);
  const Twice y = Split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

Twice Times(Twice a, double b) {
  const Twice p = TwoProduct(a.hi, b);
  return QuickTwoSum(p.hi, p.lo + a.lo * b);
}

Twice DividedBy(Twice a, double b) {
  const double q1 = a.hi / b;
  const Twice back = TwoProduct(q1, b);
  const double q2 = (((a.hi - back.hi) - back.lo) + a.lo) / b;
  return QuickTwoSum(q1, q2);
}

Twice Plus(Twice a, Twice b) {
  const Twice s = TwoSum(a.hi, b.hi);
  return QuickTwoSum(s.hi, s.lo + a.lo + b.lo);
}

// A billionth of a sample, far below what the map promises (a millionth).
constexpr double kOnASample = 1e-9;

// Beyond this a position is far outside any record and is not split into index and
// fraction.
constexpr double kFarOut = 4.0e18;

}  // namespace

CorrectedTimeMap::CorrectedTimeMap(double slave_rate_hz, double master_rate_hz, std::int32_t slave_pretrigger,
                                   std::int32_t master_pretrigger, TimeCorrection correction)
    : master_pretrigger_(master_pretrigger) {
  const Twice slave_rate = Times(TwoSum(1.0, correction.drift_ppm * 1e-6), slave_rate_hz);
  const Twice ratio = DividedBy(slave_rate, master_rate_hz);
  const Twice delay = Times(slave_rate, correction.delay_seconds);
  const Twice origin = Plus({static_cast<double>(slave_pretrigger), 0.0}, {-delay.hi, -delay.lo});
  ratio_hi_ = ratio.hi;
  ratio_lo_ = ratio.lo;
  origin_hi_ = origin.hi;
  origin_lo_ = origin.lo;
}

SlavePosition CorrectedTimeMap::operator[](std::int64_t k) const {
  const auto n = static_cast<double>(k - master_pretrigger_);  // exact below 2^53
  const Twice x = Plus(Times({ratio_hi_, ratio_lo_}, n), {origin_hi_, origin_lo_});
  if (!(x.hi > -kFarOut && x.hi < kFarOut)) {
    const auto far = static_cast<std::int64_t>(kFarOut);
    return {x.hi < 0 ? -far : far, 0.0};
  }
  const double whole = std::floor(x.hi);
  double fraction = (x.hi - whole) + x.lo;  // x.hi - whole is exact
  auto index = static_cast<std::int64_t>(whole);
  if (fraction < 0) {
    fraction += 1.0;
    --index;
  }
  // A delay given in decimal seconds is not exact in binary: a position this close to a
  // slave sample is on it, so that the sample is taken as it stands.
  if (fraction < kOnASample) fraction = 0.0;
  if (fraction > 1.0 - kOnASample) {
    fraction = 0.0;
    ++index;
  }
  return {index, fraction};
}

}  // namespace memmerge
