/*
 * Reads the process's own figures on Linux: processor time and peak resident memory from getrusage
 * on the calling process, and bytes read from the rchar line of /proc/self/io.
 */
#include <sys/resource.h>

#include <fstream>
#include <string>

#include "process_figures.h"

namespace memmerge::bench {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::uint64_t PeakMemoryKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::uint64_t>(usage.ru_maxrss);  // KiB on Linux
}

std::int64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  // Reads key and value pairs until rchar appears; a file that cannot be opened or has no rchar
  // line gives -1.
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

}  // namespace memmerge::bench
