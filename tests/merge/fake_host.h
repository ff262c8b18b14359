#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "memfile/mem_writer.h"
#include "merge/merge_run.h"
#include "merge/output_path.h"
#include "support/temp_dir.h"

namespace memmerge::testing {

/// Two directories with hand-made catalogues, the run's settings as plain fields, and
/// a record of everything the run reported.
class FakeHost : public RunObserver {
 public:
  FakeHost();

  /// Writes a recording into the side's directory and appends it to the side's
  /// catalogue with the given start time ("hh:mm:ss" on 2012-10-06, or "" for the
  /// zero time stamp of an unrecognised file). Add in ascending time order.
  void Add(int side, const std::string& name, const RecordingSpec& spec, const std::string& start_time);

  /// One run with the settings of the fields below.
  RunSummary Run();

  void PairSelected(const PairReport& pair) override;
  void PairFinished(const PairReport& report) override;
  void SourceDeleted(const std::filesystem::path& path) override { deleted.push_back(path.filename().string()); }
  bool StopRequested() override;

  std::filesystem::path Path(int side, const std::string& name) const { return directory[side] / name; }
  std::filesystem::path Output(const std::string& master_name) const { return OutputPathFor(prefix, master_name); }

  TempDir root;
  std::filesystem::path directory[2];
  RecordingCatalogue catalogue[2];
  std::string allowed = "5";  // read as the window reads its seconds box
  std::string prefix;
  bool delete_sources = false;
  std::set<int> inverted;  // 0..15 master channels, 16..31 slave channels

  std::vector<PairReport> reports;
  std::vector<std::string> deleted;
  std::vector<std::string> selections;  // "0:A.MEM"
  int events = 0;                       // StopRequested calls: one after each master file
  bool stop = false;
  std::function<void(FakeHost&)> on_events;
  std::function<void(FakeHost&, const PairReport&)> on_pair;
};

/// A small valid recording: 2 channels, a few samples.
RecordingSpec SmallRecording(const std::string& model = "8835");

}  // namespace memmerge::testing
