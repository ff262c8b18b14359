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

/// A stand-in for the window: two directories with hand-made catalogues, settings as
/// plain fields, and a record of everything the run reported.
class FakeHost : public MergeHost {
 public:
  FakeHost();

  /// Writes a recording into the side's directory and appends it to the side's
  /// catalogue with the given start time ("hh:mm:ss" on 2012-10-06, or "" for the
  /// zero time stamp of an unrecognised file). Add in ascending time order.
  void Add(int side, const std::string& name, const RecordingSpec& spec, const std::string& start_time);

  const RecordingCatalogue& Catalogue(int side) const override { return catalogue[side]; }
  std::filesystem::path SideDirectory(int side) const override { return directory[side]; }
  SideSelection SelectIntoSide(int side, const std::string& name) override;
  const SideInfo& Info(int side) const override { return info[side]; }
  std::string AllowedDifferenceText() const override;
  std::string OutputPrefix() const override { return prefix; }
  bool DeleteSourcesChecked() const override { return delete_sources; }
  bool InvertChecked(int index) const override { return inverted.count(index) != 0; }
  void ProcessPendingEvents() override;
  void PairFinished(const PairReport& report) override;
  void SourceDeleted(const std::filesystem::path& path) override { deleted.push_back(path.filename().string()); }

  std::filesystem::path Path(int side, const std::string& name) const { return directory[side] / name; }
  std::filesystem::path Output(const std::string& master_name) const { return OutputPathFor(prefix, master_name); }

  TempDir root;
  std::filesystem::path directory[2];
  RecordingCatalogue catalogue[2];
  SideInfo info[2];
  std::string allowed = "5";
  std::string prefix;
  bool delete_sources = false;
  std::set<int> inverted;

  std::vector<PairReport> reports;
  std::vector<std::string> deleted;
  std::vector<std::string> selections;  // "0:A.MEM"
  int events = 0;
  mutable int allowed_reads = 0;
  std::function<void(FakeHost&)> on_events;
  std::function<void(FakeHost&, const PairReport&)> on_pair;
};

/// A small valid recording: 2 channels, a few samples.
RecordingSpec SmallRecording(const std::string& model = "8835");

}  // namespace memmerge::testing
