#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace memmerge::cli {

/// Writes a small, realistic set of recordings into dir/master and dir/slave: three
/// acquisitions of two linked recorders (one with equal settings, one where the slave
/// samples at half the rate, one with an MR8880 master and a slave that keeps more
/// pre-trigger) and one master recording without partner. Signals are sines and a step
/// at each recorder's trigger point. The master's and the slave's recorders also take one
/// shared reference signal, on the channel after their others (ch5 for the first pair);
/// the slave's trigger point comes 25 us (2.5 master samples) late and its clock runs
/// 30 ppm fast, for `memmerge align` to find. dir/slave2 holds a third recorder's recordings of
/// the first two acquisitions, for a run with two slave directories. Returns the files
/// written, relative to dir.
Result<std::vector<std::string>> WriteDemoRecordings(const std::filesystem::path& dir);

}  // namespace memmerge::cli
