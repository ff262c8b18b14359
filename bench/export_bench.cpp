// One export, or its floor, per process, so that time and peak memory belong to it
// alone. bench/run merges merge_bench's "large" case and exports the merged file.
//
//   export_bench export FORMAT FILE OUT   exports FILE (csv, hdf5 or mat) to OUT
//   export_bench floor FILE OUT BYTES     reads FILE's data section a block at a time
//                                         and writes BYTES bytes to OUT, flushed and
//                                         renamed like an export
//
// Each run prints one line of key=value figures.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "export/export_run.h"
#include "export/recording_source.h"
#include "memfile/output_file.h"

namespace {

namespace fs = std::filesystem;
using namespace memmerge;
using Clock = std::chrono::steady_clock;

// The floor's blocks: the size an export reads its words in, at most.
constexpr std::size_t kBlockBytes = std::size_t{4} << 20;

// Seconds of processor time the process has had: on a busy machine it shows what the
// work costs where the wall clock shows the waiting too.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int Fail(const Error& error) {
  std::cerr << EnglishText(error) << "\n";
  return 1;
}

int Export(const std::string& format_name, const fs::path& file, const fs::path& out) {
  const auto format = ExportFormatNamed(format_name);
  if (!format) return Fail(format.error());
  const auto start = Clock::now();
  ExportObserver quiet;
  const auto exported = ExportRecording({file, out, *format}, quiet);
  if (!exported) return Fail(exported.error());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::cout << "format=" << format_name << " seconds=" << seconds << " cpu_seconds=" << CpuSeconds()
            << " rows=" << exported->rows << " channels=" << exported->columns << " bytes=" << fs::file_size(out)
            << " peak_rss_kb=" << PeakRssKb() << "\n";
  return 0;
}

int Floor(const fs::path& file, const fs::path& out, std::uint64_t bytes) {
  const auto start = Clock::now();
  auto source = OpenRecordingSource(file);
  if (!source) return Fail(source.error());
  const std::int64_t row_bytes = 2 * source->channel_count();
  const std::int64_t block = static_cast<std::int64_t>(kBlockBytes) / row_bytes;
  std::vector<std::uint8_t> words(static_cast<std::size_t>(block * row_bytes));
  std::vector<std::uint8_t> text(kBlockBytes, '7');
  auto output = StagedOutputFile::Create(out);
  if (!output) return Fail(output.error());
  std::uint64_t written = 0;
  for (std::int64_t k = 0; k < source->sample_count(); k += block) {
    const std::int64_t n = std::min(block, source->sample_count() - k);
    if (auto read = ReadSamples(*source, k, n, words); !read) return Fail(read.error());
    // Its share of the output for every block read, the rest after the last.
    const std::uint64_t due =
        bytes * static_cast<std::uint64_t>(k + n) / static_cast<std::uint64_t>(source->sample_count());
    while (written < due) {
      const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(text.size(), due - written));
      if (auto put = output->Write({text.data(), piece}); !put) return Fail(put.error());
      written += piece;
    }
  }
  if (auto committed = output->Commit(); !committed) return Fail(committed.error());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::cout << "seconds=" << seconds << " cpu_seconds=" << CpuSeconds() << " bytes=" << written
            << " peak_rss_kb=" << PeakRssKb() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "export") return Export(args[1], args[2], args[3]);
  if (args.size() == 4 && args[0] == "floor") return Floor(args[1], args[2], std::stoull(args[3]));
  std::cerr << "usage: export_bench export csv|hdf5|mat FILE OUT | floor FILE OUT BYTES\n";
  return 2;
}
