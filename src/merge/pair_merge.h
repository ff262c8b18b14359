#pragma once

#include <cstdint>
#include <filesystem>

#include "memfile/result.h"
#include "memfile/side_info.h"
#include "merge/data_merge.h"

namespace memmerge {

/// One pair as the driver hands it over: both sources described by their SideInfo.
struct PairRequest {
  std::filesystem::path master_path;
  std::filesystem::path slave_path;
  std::filesystem::path output_path;
  const SideInfo& master_info;
  const SideInfo& slave_info;
  InvertFlagReader invert;
};

struct PairMerged {
  bool aligned = false;         // slave taken sample for sample, no resampling
  std::uint64_t output_bytes = 0;
};

/// Merges one pair all or nothing: every check first, then the whole merged file is
/// built in memory, written under a temporary name beside the output and renamed over
/// it only when complete and flushed. On failure no file is left behind and an earlier
/// file at the output path is unchanged. Never deletes a source.
Result<PairMerged> MergePair(const PairRequest& request);

}  // namespace memmerge
