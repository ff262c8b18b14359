#include "cli/demo_recordings.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/system_reason.h"
#include "memfile/mem_writer.h"

namespace memmerge::cli {
namespace {

namespace fs = std::filesystem;

struct Acquisition {
  std::string model;
  std::string start_time;
  std::string samples_per_div;  // per 1 ms division
  std::string pretrigger_percent;
  int channels;
  int amplitude;  // counts of the largest signal
};

// Where a recorder's samples lie on the master's clock: the master's at its trigger
// alignment; the first slave's trigger point comes late and its clock runs fast, as a
// trigger chain and two crystals make them, so that `memmerge align` has something to
// find.
struct Timing {
  double delay_ms = 0;
  double drift_ppm = 0;
};
constexpr Timing kMasterTiming;
// 2.5 samples of the masters' 100 kHz late, a clock 30 ppm fast.
constexpr Timing kSlaveTiming{0.025, 30};

// The signal wired to a channel of the master and the first slave: tones spread from 0.5
// to 15 kHz (below 0.35 of the demo's lowest rate, 50 kHz) at steps of the golden ratio,
// so that it reads like band-limited noise; RMS 1.
double SharedReference(double ms) {
  constexpr int kTones = 24;
  double sum = 0;
  for (int i = 1; i <= kTones; ++i) {
    const double khz = 0.5 + 14.5 * std::fmod(i * 0.6180339887498949, 1.0);
    sum += std::sin(2 * std::numbers::pi * khz * ms + i * 2.399963229728653);
  }
  return sum / std::sqrt(kTones / 2.0);
}

// Channel 1 steps up at the trigger point, the others carry sines of rising frequency,
// all at the same moments in time on either recorder. With reference set, one channel
// more after them carries the shared reference.
RecordingSpec Spec(const Acquisition& a, bool reference = false, Timing timing = kMasterTiming) {
  constexpr int kDivisions = 20;
  RecordingSpec spec;
  spec.model = a.model;
  spec.start_date = "12-10-06";
  spec.start_time = a.start_time;
  spec.samples_per_div = a.model == "MR8880" ? "100" : a.samples_per_div;
  spec.record_length_div = std::to_string(kDivisions);
  spec.time_per_div = "1ms";
  spec.pretrigger_percent = a.pretrigger_percent;
  spec.counts_per_div = "1600";
  static const char* const kRanges[] = {"5V", "1V", "500mV", "200mV"};
  spec.channels.clear();
  for (int c = 0; c < a.channels; ++c) spec.channels.push_back({.slot = c, .range = kRanges[c % 4]});
  if (reference) spec.channels.push_back({.slot = a.channels, .range = "2V"});

  const double samples_per_ms = std::stod(spec.samples_per_div);
  const auto span = static_cast<std::int64_t>(samples_per_ms * kDivisions);
  const auto pretrigger = static_cast<std::int64_t>(std::llround(span * std::stod(a.pretrigger_percent) / 100.0));
  spec.samples = span + 1;
  const int amplitude = a.amplitude;
  // A sixth of the largest signal: its peaks reach about as far as the others', so that
  // they fit wherever those fit, an MR8880 master's scale included.
  const double reference_rms = amplitude / 6.0;
  const double clock = samples_per_ms * (1 + timing.drift_ppm * 1e-6);
  spec.value = [=](std::int64_t k, int c) {
    const double ms_after_trigger = timing.delay_ms + static_cast<double>(k - pretrigger) / clock;
    if (c == a.channels) return static_cast<int>(std::lround(reference_rms * SharedReference(ms_after_trigger)));
    if (c == 0) return ms_after_trigger < 0 ? 0 : amplitude;
    const double cycles = ms_after_trigger * 0.25 * c;
    return static_cast<int>(std::lround(amplitude * std::sin(2 * std::numbers::pi * cycles)));
  };
  return spec;
}

}  // namespace

Result<std::vector<std::string>> WriteDemoRecordings(const fs::path& dir) {
  struct Pair {
    std::string name;
    std::optional<Acquisition> master, slave;
  };
  const Pair pairs[] = {
      {"WAVE0001.MEM", Acquisition{"8835", "10:00:00", "100", "10", 4, 6000},
       Acquisition{"8835", "10:00:01", "100", "10", 4, 6000}},
      {"WAVE0002.MEM", Acquisition{"8835", "10:05:00", "100", "10", 4, 6000},
       Acquisition{"8841", "10:05:02", "50", "10", 2, 6000}},
      {"WAVE0003.MEM", Acquisition{"MR8880", "10:10:00", "100", "10", 2, 6000},
       Acquisition{"8835", "10:10:01", "100", "25", 3, 1500}},
      {"WAVE0004.MEM", Acquisition{"8835", "10:20:00", "100", "10", 4, 6000}, std::nullopt},
  };
  // A third recorder on the same trigger, for a run with two slave directories: it
  // recorded the first two acquisitions only, so the third master file has no set.
  const std::pair<std::string, Acquisition> second_slave[] = {
      {"WAVE0001.MEM", Acquisition{"8841", "10:00:02", "200", "10", 2, 6000}},
      {"WAVE0002.MEM", Acquisition{"8835", "10:05:01", "100", "20", 2, 3000}},
  };
  std::vector<std::string> written;
  for (const char* side : {"master", "slave", "slave2"}) {
    std::error_code error;
    fs::create_directories(dir / side, error);
    if (error) {
      return MakeError(ErrorKind::WriteFailed,
                       Msg(MessageId::CannotCreateDirectory, (dir / side).string(), SystemReason(error.value())));
    }
  }
  for (const auto& pair : pairs) {
    for (const auto& [side, acquisition] : {std::pair{"master", pair.master}, std::pair{"slave", pair.slave}}) {
      if (!acquisition) continue;
      const fs::path relative = fs::path(side) / pair.name;
      const bool slave = std::string_view(side) == "slave";
      const auto spec = Spec(*acquisition, true, slave ? kSlaveTiming : kMasterTiming);
      if (auto status = WriteRecording(dir / relative, spec); !status) return status.error();
      written.push_back(relative.string());
    }
  }
  for (const auto& [name, acquisition] : second_slave) {
    const fs::path relative = fs::path("slave2") / name;
    if (auto status = WriteRecording(dir / relative, Spec(acquisition)); !status) return status.error();
    written.push_back(relative.string());
  }
  return written;
}

}  // namespace memmerge::cli
