#include "align/band_limited.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "align/fft.h"
#include "align/lag_correlation.h"

namespace memmerge::align_detail {
namespace {

// The transform's correlation must be the plain sum for every lag, the edges of the lag
// window included: an error in the packing of the two sides or in the wrap shows there.
TEST(LagCorrelation, TransformEqualsTheSumAtEveryLag) {
  std::mt19937 random(5);
  std::normal_distribution<float> noise(0, 100);
  for (const std::int64_t block : {std::int64_t{1}, std::int64_t{37}, std::int64_t{1000}}) {
    for (const std::int64_t max_lag : {std::int64_t{0}, std::int64_t{3}, std::int64_t{200}}) {
      SCOPED_TRACE(std::to_string(block) + " values, lags to " + std::to_string(max_lag));
      std::vector<float> master(static_cast<std::size_t>(block));
      std::vector<float> slave(static_cast<std::size_t>(block + 2 * max_lag));
      for (float& v : master) v = noise(random) + 50;
      for (float& v : slave) v = noise(random) - 20;
      slave[0] = std::nanf("");  // outside the slave's record
      const Fft fft(FftSizeFor(slave.size()));
      const LagCorrelation by_fft = CorrelateByFft(master, slave, max_lag, fft);
      const LagCorrelation direct = CorrelateDirectly(master, slave, max_lag);
      ASSERT_EQ(by_fft.products.size(), direct.products.size());
      for (std::size_t p = 0; p < direct.products.size(); ++p) {
        const double scale = std::sqrt(direct.master_energy * direct.slave_energy[p]);
        EXPECT_NEAR(by_fft.products[p], direct.products[p], 1e-9 * scale + 1e-9) << "lag index " << p;
        EXPECT_DOUBLE_EQ(by_fft.slave_energy[p], direct.slave_energy[p]);
      }
    }
  }
}

// A periodic reference peaks once a period: the peak nearest the trigger alignment is
// the one taken, not a neighbour a period away that noise made a little higher.
TEST(LagCorrelation, TakesThePeakNearestTheTriggerAlignment) {
  const std::int64_t period = 50;
  const std::int64_t block = 2000;
  const std::int64_t max_lag = 120;
  std::vector<float> master(static_cast<std::size_t>(block));
  std::vector<float> slave(static_cast<std::size_t>(block + 2 * max_lag));
  const auto wave = [&](std::int64_t n) { return static_cast<float>(std::sin(2 * std::numbers::pi * n / period)); };
  for (std::int64_t n = 0; n < block; ++n) master[static_cast<std::size_t>(n)] = wave(n);
  // The slave's copy lies 7 samples later; its part a period further on is a little
  // larger, so that the peak there is the higher one.
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(slave.size()); ++i) {
    const std::int64_t n = i - max_lag;
    slave[static_cast<std::size_t>(i)] = wave(n - 7) * (n > block / 2 + 7 ? 1.01f : 1.0f);
  }
  const LagCorrelation correlation = CorrelateDirectly(master, slave, max_lag);
  EXPECT_EQ(PeakLag(correlation), 7);
}

// Samples of a band-limited hump whose top lies between them: the interpolation finds
// the top where a parabola through the three highest samples does not.
TEST(RefinePeak, FindsTheTopBetweenSamples) {
  for (const double top : {10.0, 10.23, 10.5, 9.61}) {
    SCOPED_TRACE(top);
    std::vector<double> samples(21);
    for (std::size_t m = 0; m < samples.size(); ++m) {
      // The correlation of noise of band 0.35: sinc(0.7 x), a hump of about a sample.
      const double x = 0.7 * (static_cast<double>(m) - top);
      samples[m] = std::abs(x) < 1e-12 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    }
    std::size_t peak = 0;
    for (std::size_t m = 1; m < samples.size(); ++m) {
      if (samples[m] > samples[peak]) peak = m;
    }
    const RefinedPeak refined = RefinePeak(samples, peak);
    // Ten samples either side: the hump's tails cut there move its top by 2e-4 at most.
    EXPECT_NEAR(refined.position, top, 1e-3);
    EXPECT_NEAR(refined.height, 1.0, 1e-3);
  }
}

// The resampler's value at a position between samples of a tone is the tone's value
// there, for a slave slower than the master and for one faster (whose kernel cuts at
// the master's Nyquist frequency, above this tone).
TEST(Resample, GivesTheBandLimitedValueBetweenSamples) {
  struct Case {
    const char* name;
    double step;  // slave samples per master sample
    double cycles_per_slave_sample;
  };
  const Case cases[] = {{"slower slave", 0.5, 0.3}, {"same rate, shifted", 1.0, 0.3}, {"faster slave", 2.0, 0.15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> slave(400);
    const auto tone = [&](double x) {
      return 1000 * std::sin(2 * std::numbers::pi * c.cycles_per_slave_sample * x + 0.4);
    };
    for (std::size_t j = 0; j < slave.size(); ++j) slave[j] = static_cast<float>(tone(static_cast<double>(j)));
    const InterpolationKernel kernel(std::min(1.0, 1.0 / c.step), 16);
    std::vector<float> out(50);
    const double first = 150.37;
    Resample(slave, first, c.step, kernel, out);
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_NEAR(out[i], tone(first + static_cast<double>(i) * c.step), 2.0) << "at " << i;
    }
    std::vector<float> outside(2);
    Resample(slave, -0.5, 400.0, kernel, outside);
    EXPECT_TRUE(std::isnan(outside[0]));
    EXPECT_TRUE(std::isnan(outside[1]));
  }
}

}  // namespace
}  // namespace memmerge::align_detail
