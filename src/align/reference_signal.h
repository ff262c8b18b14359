#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace memmerge {

/// One channel of a recording on its own time axis: sample k at (k - pretrigger) /
/// rate_hz seconds from the trigger point.
struct ReferenceSignal {
  std::string name;  // the file, for messages
  /// The decoded values, negated where the channel's scale is negative, so that they
  /// rise where the physical quantity rises; float holds every word's value exactly.
  std::vector<float> values;
  double rate_hz = 0;           // the header's sampling rate, widened to double
  std::int64_t pretrigger = 0;  // pre-trigger samples as the merge derives them
};

/// Reads channel (0-based among the recording's active analog channels) of the
/// recording at path. Fails naming the file: for a recording that cannot be read or
/// used for its data, a rate that gives no time axis, a channel that is not there.
Result<ReferenceSignal> ReadReferenceSignal(const std::filesystem::path& path, int channel);

}  // namespace memmerge
