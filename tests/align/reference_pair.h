#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace memmerge::testing {

/// One signal wired to two recorders: a sum of tones (band-limited noise, a square
/// wave's harmonics) and a step with a Gaussian edge, each a function of time that can
/// be sampled anywhere.
struct SharedSignal {
  struct Tone {
    double hz;
    double amplitude;
    double phase;
  };
  std::vector<Tone> tones;
  double step_seconds = 0;  // where the step's edge lies
  double step_height = 0;   // 0: no step
  double edge_seconds = 0;  // the edge's standard deviation
};

/// Tones of equal amplitude at random frequencies up to top_hz: noise of that band.
SharedSignal BandLimitedNoise(double top_hz, unsigned seed);
/// The harmonics of a square wave of fundamental_hz up to top_hz.
SharedSignal SquareWave(double fundamental_hz, double top_hz);
/// A step at `at` seconds whose edge is a Gaussian's integral of edge seconds.
SharedSignal Step(double at, double edge);

/// How one recorder records: its model, its rate by samples and time per division,
/// its record length and pre-trigger share.
struct RecorderSetup {
  std::string model = "8835";
  std::string samples_per_div = "100";
  std::string time_per_div = "1ms";
  std::string record_length_div = "640";
  std::string pretrigger_percent = "10";
  std::string range = "1V";  // of the reference channel
  double rate_hz() const;
  std::int64_t samples() const;
  std::int64_t pretrigger() const;
};

/// The true placement of the slave, in master samples and ppm.
struct TruePlacement {
  double delay_master_samples = 0;
  double drift_ppm = 0;
};

/// Writes a recording of two channels: channel 1 a sine of its own, channel 2 the
/// reference (so that the reference is not the first channel) sampled at the
/// recorder's times plus white noise snr_db under it. With slave set, the recorder's
/// samples are taken as the time model places a slave (delay and drift against the
/// master's rate master_rate_hz); invert stores the reference negated (for a range of
/// negative sign).
void WriteReferenceRecording(const std::filesystem::path& path, const RecorderSetup& setup, const SharedSignal& signal,
                             double snr_db, unsigned noise_seed, bool slave, double master_rate_hz,
                             const TruePlacement& placement, bool invert = false);

}  // namespace memmerge::testing
