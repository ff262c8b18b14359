#pragma once

#include <cstdint>

#include "memfile/data_section.h"
#include "memfile/file_io.h"
#include "memfile/recording_header.h"
#include "memfile/result.h"
#include "merge/merge_settings.h"

namespace memmerge {

/// Everything the data merge of one pair reads.
struct DataMergeInput {
  const ReadOnlyFile& master;
  const ReadOnlyFile& slave;
  const RecordingHeader& master_header;
  const RecordingHeader& slave_header;
  std::int32_t master_pretrigger = 0;  // PretriggerSamples of each side
  std::int32_t slave_pretrigger = 0;
  float sample_scale_factor = 1.0f;
  ChannelSet master_inverted;  // by position among the side's active channels
  ChannelSet slave_inverted;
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
