#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/result.h"
#include "memfile/recording_header.h"
#include "merge/data_merge.h"
#include "merge/merge_settings.h"

namespace memmerge {

/// One pair as the run hands it over: both sources with their headers as read.
struct PairRequest {
  std::filesystem::path master_path;
  std::filesystem::path slave_path;
  std::filesystem::path output_path;
  const RecordingHeader& master_header;
  const RecordingHeader& slave_header;
  ChannelSet master_inverted;
  ChannelSet slave_inverted;
  Resampling resampling = Resampling::Linear;
  std::optional<TimeCorrection> correction;  // the slave's delay and drift, when known
};

struct PairMerged {
  bool aligned = false;  // slave taken sample for sample, no resampling
  std::uint64_t output_bytes = 0;
};

/// Merges one pair all or nothing: the headers' checks first, then the merged file is
/// written under a temporary name beside the output, chunk after chunk as its data is
/// computed, and renamed over the output only when complete and flushed. On failure no
/// file is left behind and an earlier file at the output path is unchanged. Never
/// deletes a source. Memory stays a few MiB whatever the record's length.
///
/// A value fault is named before a failure of the output (which cannot be created or
/// written): a pair that has both fails for its data, as when the data was computed
/// before anything was written.
Result<PairMerged> MergePair(const PairRequest& request);

/// What MergePair would make of the pair short of reading a sample or writing a byte:
/// every check it makes first (both headers, the files' sizes, the output against the
/// sources, the merged header) with the same errors. True for a pair taken sample for
/// sample (aligned), false for one resampled.
Result<bool> CheckPair(const PairRequest& request);

namespace detail {

/// MergePair with chunks of the given rows, so that tests can put chunk boundaries
/// anywhere; the default chunks when empty.
Result<PairMerged> MergePairInChunks(const PairRequest& request, std::optional<ChunkRows> rows);

}  // namespace detail

}  // namespace memmerge
