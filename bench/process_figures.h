#pragma once

// What a benchmark process measures of itself, read from the system: one implementation
// per system beside this header, so that the benchmarks themselves stay the same code on
// Linux and on Windows.

#include <cstdint>

namespace memmerge::bench {

/// Processor time of every thread of the process so far, user and system, in seconds.
double CpuSeconds();

/// The most memory the process has held in RAM at once so far, in KiB: the peak resident
/// set on Linux, the peak working set on Windows.
std::uint64_t PeakMemoryKb();

/// Bytes the process has read through the system so far; -1 when the system does not say.
std::int64_t BytesRead();

}  // namespace memmerge::bench
