#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "memfile/date_time.h"

namespace memmerge {

/// The MEM files of one side's directory with their recording start times, ascending
/// after a build. A name and its time stamp always share an index.
struct RecordingCatalogue {
  std::vector<std::string> FileName;  // bare names, no directory
  std::vector<TimeStamp> StartTime;   // the zero time stamp for files not recognised
  std::int64_t LastIndex = -1;        // -1 when the directory holds no MEM file
};

}  // namespace memmerge
