#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/result.h"
#include "memfile/recording_header.h"
#include "merge/data_merge.h"
#include "merge/merge_settings.h"

namespace memmerge {

/// One master file and a partner from each of several slave directories, as the run hands
/// them over: every source with its header as read.
struct SetRequest {
  std::filesystem::path master_path;
  std::vector<std::filesystem::path> slave_paths;  // in the order of the slave directories
  std::filesystem::path output_path;
  const RecordingHeader& master_header;
  const std::vector<RecordingHeader>& slave_headers;  // one per slave path
  ChannelSet master_inverted;
  std::vector<ChannelSet> slave_inverted;  // one per slave path (missing ones invert nothing)
  /// How every slave is interpolated between its samples, and each slave's delay and
  /// drift, given or already measured (one per slave path; missing ones have none): as
  /// the step of the chain that merges that slave applies them.
  Resampling resampling = Resampling::Linear;
  std::vector<std::optional<TimeCorrection>> slave_corrections;
};

struct SetMerged {
  std::vector<bool> aligned;  // per slave: taken sample for sample, no resampling
  std::uint64_t output_bytes = 0;
};

/// The channels a set holds together: the master's and every slave's.
int SetChannelCount(const SetRequest& request);

/// Merges a set all or nothing, in one pass and without files in between, into the very
/// file the chain of pair merges ((M + S1) + S2) + ... writes, each merge taking the
/// previous one's file as its master: the header of each step is built on the header the
/// step before made, and each slave's columns are computed on the master's time base as
/// that step alone computes them. Each source is read once, as MergePair reads a pair;
/// memory stays a few MiB. Fails before anything is written when the set's channels
/// exceed what a recording holds (16, in its 16 channel slots); otherwise as the chain
/// fails: with the first step's error, in the order that step alone meets its errors,
/// the output's own failures last. Never deletes a source. With one slave it is
/// MergePair.
Result<SetMerged> MergeSet(const SetRequest& request);

/// What MergeSet would make of the set short of reading a sample or writing a byte: the
/// checks of every step before its data (no sample read, so a fault of an earlier step's
/// data, which the chain would meet first, cannot show). Per slave, whether it is taken
/// sample for sample.
Result<std::vector<bool>> CheckSet(const SetRequest& request);

namespace detail {

/// MergeSet with chunks of the given rows, so that tests can put chunk boundaries
/// anywhere; the default chunks when empty. With Threads::One, several slaves are merged
/// on the calling thread alone, as where no second thread can be had.
Result<SetMerged> MergeSetInChunks(const SetRequest& request, std::optional<ChunkRows> rows,
                                   ChunkPipeline::Threads threads = ChunkPipeline::Threads::Two);

}  // namespace detail

}  // namespace memmerge
