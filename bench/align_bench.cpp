// One measurement of a pair's alignment per process, so that time and peak memory belong
// to it alone.
//
//   align_bench generate DIR   writes DIR/master.mem (8835, 4 channels x 1,000,000
//                              samples at 100 kHz) and DIR/slave.mem (8835, 4 channels
//                              at half the rate), channel 4 of each a shared reference:
//                              band-limited noise up to 0.35 of 50 kHz at 10 dB SNR on
//                              either side, the slave 2.5 master samples late, +30 ppm
//   align_bench measure DIR    reads both reference channels and measures the alignment
//
// Each run prints one line of key=value figures.
#include <chrono>
#include <cmath>
#include <complex>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "align/alignment.h"
#include "memfile/mem_writer.h"
#include "process_figures.h"

namespace {

namespace fs = std::filesystem;
using namespace memmerge;
using Clock = std::chrono::steady_clock;

constexpr double kDelayMasterSamples = 2.5;
constexpr double kDriftPpm = 30;

int Fail(const Error& error) {
  std::cerr << EnglishText(error) << "\n";
  return 1;
}

// 48 tones at random frequencies up to 17.5 kHz, each a phasor turned sample by sample
// and set again from its angle every 1,024 samples; then white noise 10 dB under.
std::vector<int> Reference(double first_seconds, double period, std::int64_t samples, unsigned noise_seed) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> frequency(175, 17500);
  std::uniform_real_distribution<double> phase(0, 2 * std::numbers::pi);
  std::vector<double> sum(static_cast<std::size_t>(samples), 0.0);
  for (int t = 0; t < 48; ++t) {
    const double hz = frequency(random);
    const double start = phase(random);
    const std::complex<double> turn = std::polar(1.0, 2 * std::numbers::pi * hz * period);
    std::complex<double> phasor;
    for (std::int64_t i = 0; i < samples; ++i) {
      if (i % 1024 == 0) {
        const double seconds = first_seconds + static_cast<double>(i) * period;
        phasor = std::polar(1.0, std::fmod(2 * std::numbers::pi * hz * seconds, 2 * std::numbers::pi) + start);
      }
      sum[static_cast<std::size_t>(i)] += phasor.imag();
      phasor *= turn;
    }
  }
  // 48 tones of amplitude 1: RMS sqrt(24); 1,200 counts of signal RMS.
  std::mt19937_64 noise_random(noise_seed);
  std::normal_distribution<double> noise(0, 1200 * std::pow(10, -10.0 / 20));
  std::vector<int> values(sum.size());
  for (std::size_t i = 0; i < sum.size(); ++i) {
    values[i] = static_cast<int>(std::lround(sum[i] * 1200 / std::sqrt(24.0) + noise(noise_random)));
  }
  return values;
}

Status WriteSide(const fs::path& path, const std::string& samples_per_div, bool slave) {
  RecordingSpec spec;
  spec.samples_per_div = samples_per_div;
  spec.record_length_div = "10000";
  spec.channels = {{.slot = 0}, {.slot = 1}, {.slot = 2}, {.slot = 3, .range = "2V"}};
  const double rate = std::stod(samples_per_div) * 1000;
  spec.samples = std::llround(std::stod(samples_per_div) * 10000) + 1;
  const double pretrigger = std::round(static_cast<double>(spec.samples - 1) * 0.1);
  const double clock = slave ? rate * (1 + kDriftPpm * 1e-6) : rate;
  const double delay = slave ? kDelayMasterSamples / 100000 : 0.0;
  const std::vector<int> reference = Reference(delay - pretrigger / clock, 1 / clock, spec.samples, slave ? 2 : 1);
  spec.value = [&reference](std::int64_t k, int c) {
    if (c == 3) return reference[static_cast<std::size_t>(k)];
    return static_cast<int>(std::lround(2000 * std::sin(0.002 * static_cast<double>(k) * (c + 1))));
  };
  return WriteRecording(path, spec);
}

int Generate(const fs::path& dir) {
  fs::create_directories(dir);
  if (auto written = WriteSide(dir / "master.mem", "100", false); !written) return Fail(written.error());
  if (auto written = WriteSide(dir / "slave.mem", "50", true); !written) return Fail(written.error());
  return 0;
}

int Measure(const fs::path& dir) {
  const auto start = Clock::now();
  const auto measured = MeasureAlignment(dir / "master.mem", dir / "slave.mem", ReferenceChannels{3, 3});
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!measured) return Fail(measured.error());
  std::cout << "seconds=" << seconds << " cpu_seconds=" << bench::CpuSeconds()
            << " peak_rss_kb=" << bench::PeakMemoryKb()
            << " delay_error=" << measured->delay_master_samples - kDelayMasterSamples
            << " drift_error_ppm=" << measured->correction.drift_ppm - kDriftPpm
            << " correlation=" << measured->correlation << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "generate") return Generate(args[1]);
  if (args.size() == 2 && args[0] == "measure") return Measure(args[1]);
  std::cerr << "usage: align_bench generate DIR | measure DIR\n";
  return 2;
}
