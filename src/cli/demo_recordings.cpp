#include "cli/demo_recordings.h"

#include <cmath>
#include <numbers>
#include <optional>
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

// Channel 1 steps up at the trigger point, the others carry sines of rising frequency,
// all at the same moments in time on either recorder.
RecordingSpec Spec(const Acquisition& a) {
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

  const double samples_per_ms = std::stod(spec.samples_per_div);
  const auto span = static_cast<std::int64_t>(samples_per_ms * kDivisions);
  const auto pretrigger = static_cast<std::int64_t>(std::llround(span * std::stod(a.pretrigger_percent) / 100.0));
  spec.samples = span + 1;
  const int amplitude = a.amplitude;
  spec.value = [=](std::int64_t k, int c) {
    const double ms_after_trigger = static_cast<double>(k - pretrigger) / samples_per_ms;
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
      if (auto status = WriteRecording(dir / relative, Spec(*acquisition)); !status) return status.error();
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
