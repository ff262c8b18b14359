/*
 * Stands in for the merge window in tests. It writes recordings into a master and a slave
 * directory under a temporary root and keeps each side's catalogue by hand. Run turns the plain
 * fields into MergeSettings for one RunMerge call, and the observer callbacks record what the run
 * reports. Tests call Add before Run, and the on_pair and on_events hooks let a test change the
 * host mid-run, for example by setting stop.
 */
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
  // An empty start time stores the zero stamp without any parsing; any other text is read as a
  // time on 2012/10/06.
  catalogue[side].StartTime.push_back(start_time.empty() ? 0 : *DateTimeFromTexts("2012/10/06", start_time));
  // LastIndex follows the newest entry, so it is 0 after the first Add and 2 after the third.
  catalogue[side].LastIndex = static_cast<std::int64_t>(catalogue[side].FileName.size()) - 1;
}

RunSummary FakeHost::Run() {
  MergeSettings settings;
  settings.tolerance_seconds = ToleranceFromText(allowed);
  settings.output_prefix = prefix;
  settings.delete_sources = delete_sources;
  // Indexes 0..15 set master channel bits and 16..31 set slave bits, so index 18 sets bit 2 of
  // inverted[1].
  for (int index : inverted) settings.inverted[index / 16].set(static_cast<std::size_t>(index % 16));
  const std::array<RunSide, 2> sides{RunSide{catalogue[0], directory[0]}, RunSide{catalogue[1], directory[1]}};
  return RunMerge(settings, sides, *this);
}

void FakeHost::PairSelected(const PairReport& pair) {
  selections.push_back("0:" + pair.master_name);
  selections.push_back("1:" + pair.slave_name);
}

void FakeHost::PairFinished(const PairReport& report) {
  reports.push_back(report);
  if (on_pair) on_pair(*this, report);
}

bool FakeHost::StopRequested() {
  ++events;
  if (on_events) on_events(*this);
  return stop;
}

RecordingSpec SmallRecording(const std::string& model) {
  RecordingSpec spec;
  spec.model = model;
  spec.samples = 4;
  spec.value = [](std::int64_t k, int c) { return static_cast<int>(k * 10 + c); };
  return spec;
}

}  // namespace memmerge::testing
