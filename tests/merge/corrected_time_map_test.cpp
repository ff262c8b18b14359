#include "merge/corrected_time_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace memmerge {
namespace {

// j(k) = P_S + ((k - P_M) / R_M - delay) R_S (1 + drift) in extended precision: 64
// mantissa bits keep it within 1e-9 of a sample at 2^31.
long double ExtendedPosition(double rs, double rm, std::int32_t ps, std::int32_t pm, TimeCorrection c, std::int64_t k) {
  const long double t = static_cast<long double>(k - pm) / static_cast<long double>(rm);
  const long double scale = static_cast<long double>(rs) * (1.0L + static_cast<long double>(c.drift_ppm) * 1e-6L);
  return static_cast<long double>(ps) + (t - static_cast<long double>(c.delay_seconds)) * scale;
}

TEST(CorrectedTimeMap, PositionsStayWithinAMillionthOfASampleUpTo2To31) {
  struct Case {
    const char* name;
    double slave_rate, master_rate;
    std::int32_t slave_pretrigger, master_pretrigger;
    TimeCorrection correction;
  };
  // Rates whose ratio no double holds exactly, drifts of a real crystal and beyond,
  // delays of a few samples and of whole seconds.
  const Case cases[] = {
      {"half the rate, 30 ppm, 2.5 samples late", 50000, 100000, 1000, 250, {2.5 / 50000, 30}},
      {"a third of the rate, -73.1 ppm", 1e6 / 3.0f, 1e6, 0, 123456, {-1.7e-5, -73.1}},
      {"twice the rate, 100 ppm, a second early", 2e5, 1e5, 20000, 10000, {-1.0, 100}},
      {"same rate, 0.3 ppm", 2e7, 2e7, 7, 7, {3.3e-8, 0.3}},
      {"odd rates, large pre-trigger", 12345.6789f, 98765.4321f, 2000000000, 1999999999, {0.123, 17.17}},
  };
  const std::int64_t ks[] = {0, 1, 999, 1000003, 123456789, 1073741824, 2147483647, 2147483648};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CorrectedTimeMap map(c.slave_rate, c.master_rate, c.slave_pretrigger, c.master_pretrigger, c.correction);
    for (std::int64_t k : ks) {
      SCOPED_TRACE(k);
      const SlavePosition x = map[k];
      ASSERT_GE(x.fraction, 0.0);
      ASSERT_LT(x.fraction, 1.0);
      const long double expected =
          ExtendedPosition(c.slave_rate, c.master_rate, c.slave_pretrigger, c.master_pretrigger, c.correction, k);
      const long double got = static_cast<long double>(x.index) + static_cast<long double>(x.fraction);
      EXPECT_LT(std::fabs(static_cast<double>(got - expected)), 1e-6);
    }
  }
}

TEST(CorrectedTimeMap, WholeAndHalfSamplesComeOutExact) {
  struct Case {
    const char* name;
    TimeCorrection correction;
    std::int64_t k;
    SlavePosition expected;
  };
  // Same rate 1 kHz, no pre-trigger: j(k) = k - 1000 delay, times (1 + drift). Delays in
  // decimal seconds are not exact in binary: a position within a billionth of a sample
  // of a slave sample is on it.
  const Case cases[] = {
      {"no correction", {0, 0}, 17, {17, 0.0}},
      {"2 samples late", {0.002, 0}, 17, {15, 0.0}},
      {"a sample early", {-0.001, 0}, 4, {5, 0.0}},
      {"2.5 samples late", {0.0025, 0}, 17, {14, 0.5}},
      {"half a sample early", {-0.0005, 0}, 0, {0, 0.5}},
      {"before the slave's first sample", {0.003, 0}, 1, {-2, 0.0}},
      {"a fast clock: 25 % more samples", {0, 250000}, 4, {5, 0.0}},
      {"a thousandth of a sample of drift is kept", {0, 1e-3}, 1000000, {1000000, 0.001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SlavePosition x = CorrectedTimeMap(1000, 1000, 0, 0, c.correction)[c.k];
    EXPECT_EQ(x.index, c.expected.index);
    EXPECT_NEAR(x.fraction, c.expected.fraction, 1e-9);
  }
}

}  // namespace
}  // namespace memmerge
