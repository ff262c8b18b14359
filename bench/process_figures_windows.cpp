/*
 * Reads the same figures on Windows through the current process's handle: processor time from
 * GetProcessTimes, peak working set from GetProcessMemoryInfo and bytes read from
 * GetProcessIoCounters. A failed call gives 0, or -1 for bytes read.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "process_figures.h"

namespace memmerge::bench {
namespace {

// Joins the two 32-bit halves of a FILETIME into one count of 100 ns ticks.
double Seconds(const FILETIME& time) {
  ULARGE_INTEGER ticks;  // of 100 ns
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  // For example, 15,000,000 ticks divide to 1.5 seconds.
  return static_cast<double>(ticks.QuadPart) / 1e7;
}

}  // namespace

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
  return Seconds(kernel) + Seconds(user);
}

std::uint64_t PeakMemoryKb() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.PeakWorkingSetSize / 1024;
}

std::int64_t BytesRead() {
  IO_COUNTERS counters{};
  if (!GetProcessIoCounters(GetCurrentProcess(), &counters)) return -1;
  return static_cast<std::int64_t>(counters.ReadTransferCount);
}

}  // namespace memmerge::bench
