#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "merge/merge_run.h"
#include "merge/merge_settings.h"

namespace memmerge {

/// A set as the run would meet it, found from the headers and the files' sizes, without
/// reading a sample.
struct PlannedSet {
  std::vector<std::string> slave_names;                // per slave directory
  std::filesystem::path output_path;                   // PairOutputPath
  std::vector<std::int64_t> start_difference_seconds;  // per slave: its start less the master's
  std::vector<bool> aligned;                           // per slave
  bool replaces_existing = false;
  /// Per slave, the delay and drift the run would apply and, where they were measured,
  /// what the reference channels said (empty when the set fails before).
  std::vector<std::optional<TimeCorrection>> corrections;
  std::vector<std::optional<MeasuredAlignment>> alignments;
  /// Whether the run would merge the set, or why it would fail it, as far as everything
  /// short of the samples tells (CheckSet, then the output's target).
  Status outcome;
};

/// One master file of the run, in the run's order.
struct PlannedSetMaster {
  std::string master_name;
  std::optional<PlannedSet> set;                  // a partner in every slave directory
  std::vector<std::filesystem::path> incomplete;  // else the directories without a partner (all: alone)
};

/// A slave file of a directory that no set or several sets take.
struct PlannedSlave {
  std::filesystem::path directory;
  std::string slave_name;
  int sets = 0;
};

/// Everything RunSetMerge would do, found without writing, renaming or deleting anything:
/// the same walks (WalkSets), the same sets named and checked.
struct SetRunPreview {
  std::size_t slave_directories = 0;
  std::vector<PlannedSetMaster> masters;  // every master file, in start-time order
  std::vector<PlannedSlave> slaves_untaken;
  std::vector<PlannedSlave> slaves_shared;
  int planned() const;
  int would_fail() const;
  int incomplete() const;       // with a partner in some slave directories only
  int without_partner() const;  // incomplete ones included, as the run counts them
};

SetRunPreview PreviewSetRun(const MergeSettings& settings, const RunSide& master, const std::vector<RunSide>& slaves);

}  // namespace memmerge
