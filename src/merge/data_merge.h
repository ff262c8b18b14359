#pragma once

#include <cstdint>
#include <functional>

#include "memfile/data_section.h"
#include "memfile/file_io.h"
#include "memfile/result.h"
#include "memfile/side_info.h"

namespace memmerge {

/// Reads the invert check box with the given index: 0..15 master rows, 16..31 slave rows.
using InvertFlagReader = std::function<bool(int check2_index)>;

/// Everything the data merge of one pair reads.
struct DataMergeInput {
  const ReadOnlyFile& master;
  const ReadOnlyFile& slave;
  const SideInfo& master_info;
  const SideInfo& slave_info;
  std::int32_t master_pretrigger = 0;  // PretriggerSamples of each side
  std::int32_t slave_pretrigger = 0;
  float sample_scale_factor = 1.0f;
  InvertFlagReader invert;
};

/// Same rate text and same pre-trigger samples: slave sample k is taken for master
/// sample k. Otherwise the slave is resampled onto the master's time base.
bool IsAlignedCase(const DataMergeInput& input);

/// Builds the merged data section: master samples each carrying the master's channels
/// (copied, or negated where inverted) and then the slave's, aligned or linearly
/// interpolated at the master's sample times, in the master's word format. Each source
/// is read once. Fails, building nothing, when a value leaves what its word format or
/// 16 bits hold, or a side holds more samples than its record span in the resampling
/// case. Expects both files checked to hold their data sections.
Result<WordTable> BuildMergedData(const DataMergeInput& input);

}  // namespace memmerge
