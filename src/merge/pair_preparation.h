#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "memfile/recording_header.h"
#include "merge/merge_run.h"
#include "merge/merge_settings.h"
#include "merge/pair_merge.h"

namespace memmerge {

// A pair is named and read here alone, for the run (RunMerge) and for its dry run
// (PreviewRun) alike, so that the plan shows the paths and the errors the run meets.

/// One pair of a run named, before anything of it is read.
struct PairFiles {
  std::string master_name;  // bare names, as in the catalogues
  std::string slave_name;
  std::filesystem::path master_path;
  std::filesystem::path slave_path;
  std::filesystem::path output_path;  // PairOutputPath
};

/// The recording at this catalogue index of the side, in the side's directory.
std::filesystem::path RecordingPath(const RunSide& side, std::int64_t index);

/// The pair of the master and the slave at these catalogue indexes.
PairFiles NamePair(const MergeSettings& settings, const std::array<RunSide, 2>& sides, std::int64_t master,
                   std::int64_t slave);

/// A named pair with both headers read.
struct PreparedPair {
  PairFiles files;
  RecordingHeader master_header;
  RecordingHeader slave_header;

  /// What MergePair and CheckPair take, with the settings' inverted channels; valid
  /// while this pair is.
  PairRequest Request(const MergeSettings& settings) const;
};

/// Reads the master's header, then the slave's, then refuses an output that would
/// replace a recording of either side (CheckOutputSparesRecordings): the first failure is
/// the error the run fails the pair with.
Result<PreparedPair> PreparePair(PairFiles files, const std::array<RunSide, 2>& sides);

/// Invalid when output names an existing file that is one of the recordings of either
/// side's catalogue: a source not yet merged would be lost.
Status CheckOutputSparesRecordings(const std::filesystem::path& output, const std::array<RunSide, 2>& sides);

/// The same for one side: the master's when master is true, else a slave's.
Status CheckOutputSparesSide(const std::filesystem::path& output, const RunSide& side, bool master);

}  // namespace memmerge
