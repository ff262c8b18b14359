#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "merge/merge_run.h"
#include "merge/merge_settings.h"

namespace memmerge {

/// A pair as the run would meet it, found from the headers and the files' sizes,
/// without reading a sample (but the reference channels, when the run measures them).
struct PlannedPair {
  std::string slave_name;
  std::filesystem::path output_path;           // PairOutputPath
  std::int64_t start_difference_seconds;       // the slave's start less the master's, whole seconds
  bool aligned = false;                        // taken sample for sample; resampled otherwise
  bool replaces_existing = false;              // a file is at the output path now
  std::optional<TimeCorrection> correction;    // the slave's delay and drift the run would apply
  std::optional<MeasuredAlignment> alignment;  // measured from the reference channels
  /// Whether the run would merge the pair, or why it would fail it with the run's own
  /// error, as far as everything short of the samples tells: a header that cannot be
  /// read or is unusable, a file shorter than its data section, counts per division the
  /// merge cannot rescale, an output that would replace a recording of either
  /// directory. What only reading the samples or writing shows (memory, a full disk)
  /// shows only in a run.
  Status outcome;
};

/// One master file of the run, in the run's order, with its partner if it has one.
struct PlannedMaster {
  std::string master_name;
  std::optional<PlannedPair> pair;  // empty: the master has no partner
};

/// A slave file that more than one master takes.
struct SharedSlave {
  std::string slave_name;
  int masters = 0;
};

/// Everything a run over these catalogues would do, found without writing, renaming or
/// deleting anything: the same walk (WalkCatalogues), the same pairs named and prepared
/// (PreparePair).
struct RunPreview {
  std::vector<PlannedMaster> masters;       // every master file, in start-time order
  std::vector<std::string> slaves_untaken;  // slave files that no master takes
  std::vector<SharedSlave> slaves_shared;   // slave files that several masters take
  int planned() const;                      // masters with a partner
  int would_fail() const;                   // of them, pairs that would fail
  int without_partner() const;
};

/// The run RunMerge would carry out with these settings over these sides, as a plan.
RunPreview PreviewRun(const MergeSettings& settings, const std::array<RunSide, 2>& sides);

}  // namespace memmerge
