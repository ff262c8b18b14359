#pragma once

#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/result.h"
#include "memfile/recording_header.h"

namespace memmerge {

/// One channel of a data section, as its channel block names it.
struct DataChannel {
  std::string label;       // "ch" and the channel number: "ch3"
  std::string range_text;  // as shown: trailing blanks and NULs removed, "500mV"
};

/// Every channel the data section holds, in the order of its words: the active analog
/// channels of the 16 slots (header.Channels), and in a merged file of more than 16
/// channels also the slave's channel blocks that follow block 16. Fails only when a
/// block past the slots cannot be read.
Result<std::vector<DataChannel>> DataSectionChannels(const ReadOnlyFile& file, const RecordingHeader& header);

}  // namespace memmerge
