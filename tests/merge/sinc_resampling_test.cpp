// The band-limited resampling of a whole pair: tones placed by the sinc against the
// values the slave's signal had at the master's sample times.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "memfile/word_format.h"
#include "merge_fixture.h"

namespace memmerge::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Tone {
  double cycles_per_slave_sample;
  double amplitude;  // in the slave's values
};

double ToneAt(const Tone& tone, double slave_position) {
  return tone.amplitude * std::sin(2 * kPi * tone.cycles_per_slave_sample * slave_position + 0.3);
}

// Master at 100 kHz over 40 ms, 4,000 samples; the slave at samples_per_div kHz over
// the same time, its channel holding the tone rounded.
struct TonePair {
  TonePair(const std::string& master_model, const std::string& slave_model, int slave_samples_per_div, const Tone& tone)
      : slave_rate(slave_samples_per_div * 1000.0),
        slave_samples(40 * slave_samples_per_div),
        pair(Recording(master_model, {std::vector<int>(4000, 0)}, "100", "40", "0", "1ms"),
             SlaveRecording(slave_model, slave_samples_per_div, tone)) {}

  static RecordingSpec SlaveRecording(const std::string& model, int samples_per_div, const Tone& tone) {
    std::vector<int> values(static_cast<std::size_t>(40 * samples_per_div));
    for (std::size_t j = 0; j < values.size(); ++j) {
      values[j] = static_cast<int>(std::nearbyint(ToneAt(tone, static_cast<double>(j))));
    }
    // An MR8880 always takes 100 samples a division: its rate comes from the time per
    // division alone.
    if (model == "MR8880") {
      return Recording(model, {values}, "100", std::to_string(40 * samples_per_div / 100), "0",
                       std::to_string(100 / samples_per_div) + "ms");
    }
    return Recording(model, {values}, std::to_string(samples_per_div), "40", "0", "1ms");
  }

  // Slave position of master sample k, in extended precision: no pre-trigger on either side.
  double Position(std::int64_t k, const std::optional<TimeCorrection>& c) const {
    const long double delay = c ? c->delay_seconds : 0.0;
    const long double drift = c ? c->drift_ppm * 1e-6 : 0.0;
    return static_cast<double>((static_cast<long double>(k) / 100000.0L - delay) * slave_rate * (1.0L + drift));
  }

  double slave_rate;
  int slave_samples;
  PairFixture pair;
};

struct Measured {
  double signal = 0;  // power of the ideal values
  double error = 0;   // power of the merged values less the ideal ones
  int samples = 0;
};

// The merged slave channel against the tone's values at each master sample's slave
// position, in the master's scale, over the samples whose kernel lies inside the slave's
// record.
Measured Compare(const TonePair& tones, const Tone& tone, const std::optional<TimeCorrection>& correction,
                 double factor) {
  const auto column = tones.pair.OutputColumn(1);
  const WordFormat format = tones.pair.master_header().Format;
  Measured m;
  for (std::size_t k = 0; k < column.size(); ++k) {
    const double x = tones.Position(static_cast<std::int64_t>(k), correction);
    if (x < 150 || x > tones.slave_samples - 150) continue;
    const double ideal = factor * ToneAt(tone, x);
    const double got = *DecodeWord(format, column[k]);
    m.signal += ideal * ideal;
    m.error += (got - ideal) * (got - ideal);
    ++m.samples;
  }
  return m;
}

double Decibels(double ratio) { return 10 * std::log10(ratio); }

TEST(SincResampling, TonesInTheBandReach80DecibelsOrTheWordsFloor) {
  struct Case {
    const char* name;
    std::string master_model, slave_model;
    int slave_samples_per_div;  // the master's is 100
    Tone tone;
    std::optional<TimeCorrection> correction;
  };
  const TimeCorrection late{2.5 / 50000, 30};  // 2.5 slave samples at half the rate, +30 ppm
  const Case cases[] = {
      {"half the rate, 0.05", "8835", "8835", 50, {0.05, 20000}, late},
      {"half the rate, 0.1", "8835", "8835", 50, {0.1, 20000}, late},
      {"half the rate, 0.2", "8835", "8835", 50, {0.2, 20000}, late},
      {"half the rate, 0.3", "8835", "8835", 50, {0.3, 20000}, late},
      {"half the rate, 0.3, no correction", "8835", "8835", 50, {0.3, 20000}, std::nullopt},
      {"a fifth of the rate, 0.3, slow clock", "8835", "8835", 20, {0.3, 20000}, TimeCorrection{-1.7e-4, -80}},
      {"same rate, 0.3, drift alone", "8835", "8835", 100, {0.3, 20000}, TimeCorrection{0, 45}},
      {"twice the rate, 0.19 (0.38 of the master's)", "8835", "8835", 200, {0.19, 20000}, TimeCorrection{1e-5, 20}},
      {"MR8880 master, 8835 slave: values times 4", "MR8880", "8835", 50, {0.3, 2000}, late},
      {"8835 master, MR8880 slave: values a quarter", "8835", "MR8880", 50, {0.3, 8000}, late},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.slave_model != "MR8880" || 100 % c.slave_samples_per_div == 0);
    TonePair tones(c.master_model, c.slave_model, c.slave_samples_per_div, c.tone);
    const auto merged = tones.pair.MergePlaced(Resampling::Sinc, c.correction);
    ASSERT_TRUE(merged) << EnglishText(merged.error());
    const double factor = c.master_model == c.slave_model ? 1.0 : (c.master_model == "MR8880" ? 4.0 : 0.25);
    const Measured m = Compare(tones, c.tone, c.correction, factor);
    ASSERT_GT(m.samples, 2000);
    // Rounding the slave's values and the merged ones: a step of each, in the master's
    // scale, uniformly spread.
    const double quantisation = (factor * factor + 1.0) / 12.0 * m.samples;
    const double floor = Decibels(m.signal / quantisation);
    const double snr = Decibels(m.signal / m.error);
    EXPECT_GE(snr, std::min(80.0, floor - 3.0)) << "floor " << floor << " dB";
  }
}

TEST(SincResampling, AFasterSlavesContentAboveTheMastersNyquistIsRejected) {
  struct Case {
    const char* name;
    int slave_samples_per_div;
    double cycles_per_slave_sample;
  };
  const Case cases[] = {
      {"twice the rate, just above the master's Nyquist (0.52)", 200, 0.26},
      {"twice the rate, 0.7 of the master's", 200, 0.35},
      {"twice the rate, 0.96 of the master's", 200, 0.48},
      {"four times the rate, 0.52 of the master's", 400, 0.13},
      {"four times the rate, 1.5 of the master's", 400, 0.375},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tone tone{c.cycles_per_slave_sample, 20000};
    TonePair tones("8835", "8835", c.slave_samples_per_div, tone);
    const auto merged = tones.pair.MergePlaced(Resampling::Sinc, TimeCorrection{3e-6, 25});
    ASSERT_TRUE(merged) << EnglishText(merged.error());
    const auto column = tones.pair.OutputColumn(1);
    double left = 0;
    int samples = 0;
    for (std::size_t k = 100; k + 100 < column.size(); ++k) {
      const double v = *DecodeWord(WordFormat::Signed16, column[k]);
      left += v * v;
      ++samples;
    }
    const double tone_power = tone.amplitude * tone.amplitude / 2;
    EXPECT_LE(Decibels(left / samples / tone_power), -70.0);
  }
}

}  // namespace
}  // namespace memmerge::testing
