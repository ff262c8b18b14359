// One export, or its floor, per process, so that time and peak memory belong to it
// alone. bench/run merges merge_bench's "large" case and exports the merged file.
//
//   export_bench export FORMAT FILE OUT [--compress]
//                                         exports FILE (csv, hdf5 or mat) to OUT; HDF5
//                                         compressed with --compress
//   export_bench floor FILE OUT BYTES     reads FILE's data section a block at a time
//                                         and writes BYTES bytes to OUT, flushed and
//                                         renamed like an export
//
// Each run prints one line of key=value figures.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "base/platform/platform.h"
#include "export/export_run.h"
#include "export/recording_source.h"
#include "process_figures.h"

namespace {

namespace fs = std::filesystem;
using namespace memmerge;
using Clock = std::chrono::steady_clock;

// The floor's blocks: the size an export reads its words in, at most.
constexpr std::size_t kBlockBytes = std::size_t{4} << 20;

int Fail(const Error& error) {
  std::cerr << EnglishText(error) << "\n";
  return 1;
}

int Export(const std::string& format_name, const fs::path& file, const fs::path& out, bool compress) {
  const auto format = ExportFormatNamed(format_name);
  if (!format) return Fail(format.error());
  const auto start = Clock::now();
  ExportObserver quiet;
  ExportRequest request{file, out, *format};
  request.options.compress = compress;
  const auto exported = ExportRecording(request, quiet);
  if (!exported) return Fail(exported.error());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::cout << "format=" << format_name << (compress ? " compressed=1" : "") << " seconds=" << seconds
            << " cpu_seconds=" << bench::CpuSeconds() << " rows=" << exported->rows << " channels=" << exported->columns
            << " bytes=" << fs::file_size(out) << " peak_rss_kb=" << bench::PeakMemoryKb() << "\n";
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
  std::cout << "seconds=" << seconds << " cpu_seconds=" << bench::CpuSeconds() << " bytes=" << written
            << " peak_rss_kb=" << bench::PeakMemoryKb() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
  const auto path = [](const std::string& text) { return platform::PathFromUtf8(text); };
  if ((args.size() == 4 || (args.size() == 5 && args[4] == "--compress")) && args[0] == "export") {
    return Export(args[1], path(args[2]), path(args[3]), args.size() == 5);
  }
  if (args.size() == 4 && args[0] == "floor") return Floor(path(args[1]), path(args[2]), std::stoull(args[3]));
  std::cerr << "usage: export_bench export csv|hdf5|mat FILE OUT [--compress] | floor FILE OUT BYTES\n";
  return 2;
}
