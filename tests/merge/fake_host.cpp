#include "fake_host.h"

#include <stdexcept>

#include "memfile/date_time.h"

namespace memmerge::testing {

FakeHost::FakeHost() {
  directory[0] = root / "master";
  directory[1] = root / "slave";
  std::filesystem::create_directories(directory[0]);
  std::filesystem::create_directories(directory[1]);
  std::filesystem::create_directories(root / "out");
  prefix = (root / "out").string() + "/Σ";
}

void FakeHost::Add(int side, const std::string& name, const RecordingSpec& spec, const std::string& start_time) {
  RecordingSpec written = spec;
  if (!start_time.empty()) written.start_time = start_time;
  if (!WriteRecording(directory[side] / name, written)) throw std::runtime_error("cannot write " + name);
  catalogue[side].FileName.push_back(name);
  catalogue[side].StartTime.push_back(
      start_time.empty() ? 0 : *DateTimeFromTexts("2012/10/06", start_time));
  catalogue[side].LastIndex = static_cast<std::int64_t>(catalogue[side].FileName.size()) - 1;
}

SideSelection FakeHost::SelectIntoSide(int side, const std::string& name) {
  selections.push_back(std::to_string(side) + ":" + name);
  const SideRead read = ReadSideInfo(directory[side] / name);
  if (read.outcome == SideReadOutcome::Read) info[side] = read.info;
  return SideSelection{read.outcome, read.message};
}

std::string FakeHost::AllowedDifferenceText() const {
  ++allowed_reads;
  return allowed;
}

void FakeHost::ProcessPendingEvents() {
  ++events;
  if (on_events) on_events(*this);
}

void FakeHost::PairFinished(const PairReport& report) {
  reports.push_back(report);
  if (on_pair) on_pair(*this, report);
}

RecordingSpec SmallRecording(const std::string& model) {
  RecordingSpec spec;
  spec.model = model;
  spec.samples = 4;
  spec.value = [](std::int64_t k, int c) { return static_cast<int>(k * 10 + c); };
  return spec;
}

}  // namespace memmerge::testing
