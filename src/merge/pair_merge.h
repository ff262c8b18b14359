#pragma once

#include <cstdint>
#include <filesystem>

#include "memfile/recording_header.h"
#include "memfile/result.h"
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
};

struct PairMerged {
  bool aligned = false;  // slave taken sample for sample, no resampling
  std::uint64_t output_bytes = 0;
};

/// Merges one pair all or nothing: every check first, then the whole merged file is
/// built in memory, written under a temporary name beside the output and renamed over
/// it only when complete and flushed. On failure no file is left behind and an earlier
/// file at the output path is unchanged. Never deletes a source.
Result<PairMerged> MergePair(const PairRequest& request);

/// What MergePair would make of the pair short of reading a sample or writing a byte:
/// every check it makes first (both headers, the files' sizes, the output against the
/// sources, the merged header) with the same errors. True for a pair taken sample for
/// sample (aligned), false for one resampled.
Result<bool> CheckPair(const PairRequest& request);

}  // namespace memmerge
