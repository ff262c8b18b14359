/*
 * Generates test recordings of one known signal as two recorders would have sampled it. A
 * SharedSignal is a set of tones plus an optional smoothed step. Sample evaluates it at any evenly
 * spaced times. RecorderSetup turns the recorder's text settings into a rate, a sample count and a
 * pre-trigger count. WriteReferenceRecording places a master or slave recorder's samples in time,
 * scales them to a fixed RMS, adds seeded Gaussian noise, rounds them to integer words and hands
 * them to WriteRecording.
 */
#include "reference_pair.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <stdexcept>

#include "memfile/mem_writer.h"

namespace memmerge::testing {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Counts of the reference's signal RMS: its peaks with noise stay within every word
// format's values.
constexpr double kSignalRms = 1200;

// The signal at n evenly spaced times t0 + i dt: each tone as a phasor turned by a fixed
// step, set again from its angle every 1,024 samples so that no rounding gathers.
std::vector<double> Sample(const SharedSignal& signal, double t0, double dt, std::int64_t n) {
  // Tones are summed into values one after another. The step is added in a second pass, so a
  // signal with both gets their sum.
  std::vector<double> values(static_cast<std::size_t>(n), 0.0);
  for (const auto& tone : signal.tones) {
    const std::complex<double> turn = std::polar(1.0, kTwoPi * tone.hz * dt);
    std::complex<double> phasor;
    for (std::int64_t i = 0; i < n; ++i) {
      // At i = 0 this also gives the phasor its first value. Without it the phasor would start at
      // zero.
      if (i % 1024 == 0) {
        // The angle is reduced with fmod before the phase is added, so large t0 + i·dt times do
        // not feed huge angles to std::polar.
        phasor = std::polar(1.0, std::fmod(kTwoPi * tone.hz * (t0 + static_cast<double>(i) * dt), kTwoPi) + tone.phase);
      }
      values[static_cast<std::size_t>(i)] += tone.amplitude * phasor.imag();
      phasor *= turn;
    }
  }
  if (signal.step_height != 0) {
    for (std::int64_t i = 0; i < n; ++i) {
      const double t = t0 + static_cast<double>(i) * dt;
      // The step is a Gaussian CDF. It rises from 0 to step_height and passes half its height
      // exactly at step_seconds, with edge_seconds as the standard deviation.
      values[static_cast<std::size_t>(i)] +=
          signal.step_height * 0.5 * (1 + std::erf((t - signal.step_seconds) / (signal.edge_seconds * std::sqrt(2.0))));
    }
  }
  return values;
}

double Variance(const std::vector<double>& values) {
  double sum = 0;
  double squares = 0;
  for (double v : values) {
    sum += v;
    squares += v * v;
  }
  const double n = static_cast<double>(values.size());
  // This is the population variance, E[v²] − E[v]². The caller takes its square root as the
  // signal's RMS about its mean.
  return squares / n - (sum / n) * (sum / n);
}

}  // namespace

SharedSignal BandLimitedNoise(double top_hz, unsigned seed) {
  std::mt19937_64 random(seed);
  // The 48 tones lie in [0.01·top_hz, top_hz). The same seed gives the same tones, so every
  // recorder sampling the result sees one signal.
  std::uniform_real_distribution<double> frequency(0.01 * top_hz, top_hz);
  std::uniform_real_distribution<double> phase(0, kTwoPi);
  SharedSignal signal;
  for (int t = 0; t < 48; ++t) signal.tones.push_back({frequency(random), 1.0, phase(random)});
  return signal;
}

SharedSignal SquareWave(double fundamental_hz, double top_hz) {
  SharedSignal signal;
  // Only odd harmonics are used, each with amplitude 4/(πh) and the same phase 0.3. For example,
  // fundamental 50 and top 500 give h = 1, 3, 5, 7, 9 (450 ≤ 500, 550 > 500).
  for (int h = 1; h * fundamental_hz <= top_hz; h += 2) {
    signal.tones.push_back({h * fundamental_hz, 4 / (std::numbers::pi * h), 0.3});
  }
  return signal;
}

SharedSignal Step(double at, double edge) {
  SharedSignal signal;
  signal.step_seconds = at;
  signal.step_height = 1;
  signal.edge_seconds = edge;
  return signal;
}

double RecorderSetup::rate_hz() const {
  // The number is read from the first three characters. For "1ms", stod reads 1 and the unit is
  // 1e-3, so the default setup gives 100 / 1e-3 = 100000 Hz.
  const double per_div = std::stod(time_per_div.substr(0, 3));
  const double unit = time_per_div.find("us") != std::string::npos   ? 1e-6
                      : time_per_div.find("ms") != std::string::npos ? 1e-3
                                                                     : 1.0;
  // For model MR8880 the samples per division are taken as 100, whatever samples_per_div says. The
  // same holds in samples and pretrigger.
  return std::stod(model == "MR8880" ? "100" : samples_per_div) / (per_div * unit);
}

std::int64_t RecorderSetup::samples() const {
  // The defaults give 100 · 640 + 1 = 64001 samples.
  return std::llround(std::stod(model == "MR8880" ? "100" : samples_per_div) * std::stod(record_length_div)) + 1;
}

std::int64_t RecorderSetup::pretrigger() const {
  // The defaults give 100 · 640 · 10 / 100 = 6400 pre-trigger samples.
  return std::llround(std::stod(model == "MR8880" ? "100" : samples_per_div) * std::stod(record_length_div) *
                      std::stod(pretrigger_percent) / 100);
}

void WriteReferenceRecording(const std::filesystem::path& path, const RecorderSetup& setup, const SharedSignal& signal,
                             double snr_db, unsigned noise_seed, bool slave, double master_rate_hz,
                             const TruePlacement& placement, bool invert) {
  const double rate = setup.rate_hz();
  const std::int64_t n = setup.samples();
  const double pretrigger = static_cast<double>(setup.pretrigger());
  // Sample j at delay + (j - P) / (R (1 + drift)); a master at (k - P) / R.
  const double clock = slave ? rate * (1 + placement.drift_ppm * 1e-6) : rate;
  const double delay = slave ? placement.delay_master_samples / master_rate_hz : 0.0;
  // The first sample lies pretrigger samples before the trigger, which a slave sees delay seconds
  // later.
  std::vector<double> values = Sample(signal, delay - pretrigger / clock, 1 / clock, n);
  // Scaling gives the clean signal an RMS of kSignalRms about its mean, whatever its tones'
  // amplitudes.
  const double scale = kSignalRms / std::sqrt(Variance(values));
  std::mt19937_64 random(noise_seed);
  // The noise's standard deviation lies snr_db below the signal's RMS. At 20 dB it is 1200 · 0.1 =
  // 120 counts.
  std::normal_distribution<double> noise(0, kSignalRms * std::pow(10, -snr_db / 20));
  std::vector<int> words(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Only the clean signal is negated. The noise is added afterwards either way.
    const double value = (invert ? -1 : 1) * values[i] * scale + noise(random);
    words[i] = static_cast<int>(std::lround(value));
  }

  RecordingSpec spec;
  spec.model = setup.model;
  spec.samples_per_div = setup.samples_per_div;
  spec.time_per_div = setup.time_per_div;
  spec.record_length_div = setup.record_length_div;
  spec.pretrigger_percent = setup.pretrigger_percent;
  // Channel index 1 is the slot-3 channel with the setup's range. It carries the reference.
  spec.channels = {{.slot = 0, .range = "5V"}, {.slot = 3, .range = setup.range}};
  spec.samples = n;
  // The lambda holds words by reference. It is used only by WriteRecording below, while words is
  // still alive.
  spec.value = [&words](std::int64_t k, int c) {
    if (c == 1) return words[static_cast<std::size_t>(k)];
    // The other channel is a fixed sine of amplitude 3000 counts, advancing 0.001 radian per
    // sample.
    return static_cast<int>(std::lround(3000 * std::sin(0.001 * static_cast<double>(k))));
  };
  if (auto written = WriteRecording(path, spec); !written) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace memmerge::testing
