// One merge, or its floor, per process, so that time and peak memory belong to it alone.
// The bench script runs these alternately and takes medians.
//
//   merge_bench generate CASE DIR   writes DIR/master.mem and DIR/slave.mem
//   merge_bench merge DIR           merges them into DIR/out/merged.mem
//   merge_bench floor DIR           reads both sources whole and writes a file of the
//                                   merged size, flushed and renamed like a merge
//   merge_bench copy DIR            the same bytes read and written 2 MiB at a time by
//                                   one thread, without memory the size of a record
//   merge_bench info FILE           reads a file's recording information
//
// Each run prints one line of key=value figures. The output of an earlier run is
// removed before the clock starts: freeing its blocks is no part of the task. The same
// program is built for Windows and run there under wine: files go through the platform
// layer alone (ReadOnlyFile, StagedOutputFile), and what the process measures of itself
// through process_figures.h.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/output_file.h"
#include "base/platform/platform.h"
#include "memfile/data_section.h"
#include "memfile/mem_writer.h"
#include "memfile/record_values.h"
#include "memfile/recording_header.h"
#include "merge/pair_merge.h"
#include "process_figures.h"

namespace {

namespace fs = std::filesystem;
using namespace memmerge;
using Clock = std::chrono::steady_clock;

using bench::BytesRead;
using bench::CpuSeconds;
using bench::PeakMemoryKb;

struct SideShape {
  std::string model;
  int channels;
  std::int64_t samples;
  std::string samples_per_div;
  std::string record_length_div;
  std::string pretrigger_percent;
  int amplitude;
};

RecordingSpec Spec(const SideShape& shape, const std::string& start_time) {
  RecordingSpec spec;
  spec.model = shape.model;
  spec.start_time = start_time;
  spec.samples_per_div = shape.samples_per_div;
  spec.record_length_div = shape.record_length_div;
  spec.pretrigger_percent = shape.pretrigger_percent;
  spec.channels.clear();
  for (int c = 0; c < shape.channels; ++c) spec.channels.push_back({.slot = c});
  spec.samples = shape.samples;
  const int amplitude = shape.amplitude;
  // A triangle and a square wave: cheap to generate, every bit of a word in play.
  spec.value = [amplitude](std::int64_t k, int c) {
    const auto period = 997 + 31 * c;
    const auto p = static_cast<int>(k % period);
    const int triangle = (p < period / 2 ? p : period - p) * 4 * amplitude / period - amplitude;
    return c % 4 == 3 ? (p < period / 2 ? amplitude : -amplitude) : triangle;
  };
  return spec;
}

bool Generate(const std::string& name, const fs::path& dir) {
  SideShape master, slave;
  if (name == "aligned") {
    master = {"8835", 16, 1'000'000, "100", "10000", "10", 6000};
    slave = master;
  } else if (name == "resampled") {
    master = {"8835", 16, 1'000'000, "100", "10000", "10", 6000};
    slave = {"8835", 16, 1'000'000, "50", "20000", "20", 6000};
  } else if (name == "mixed") {
    master = {"MR8880", 16, 1'000'000, "100", "10000", "10", 6000};
    slave = {"8835", 16, 1'000'000, "50", "20000", "20", 1500};
  } else if (name == "large") {
    master = {"8835", 4, 8'000'000, "100", "80000", "10", 6000};
    slave = {"8841", 4, 8'000'000, "100", "80000", "20", 6000};
  } else if (name == "huge") {
    master = {"8835", 16, 16'000'000, "100", "160000", "10", 6000};
    slave = {"8841", 16, 16'000'000, "100", "160000", "20", 6000};
  } else {
    std::cerr << "unknown case " << name << " (aligned, resampled, mixed, large, huge)\n";
    return false;
  }
  fs::create_directories(dir / "out");
  for (const auto& [file, shape] : {std::pair{"master.mem", master}, std::pair{"slave.mem", slave}}) {
    if (auto written = WriteRecording(dir / file, Spec(shape, "10:00:00")); !written) {
      std::cerr << EnglishText(written.error()) << "\n";
      return false;
    }
  }
  return true;
}

struct Pair {
  RecordingHeader master, slave;
};

bool ReadPair(const fs::path& dir, Pair& pair) {
  auto master = ReadRecordingHeader(dir / "master.mem");
  auto slave = ReadRecordingHeader(dir / "slave.mem");
  for (const auto* read : {&master, &slave}) {
    if (!*read) {
      std::cerr << EnglishText(read->error()) << "\n";
      return false;
    }
  }
  pair = {std::move(*master), std::move(*slave)};
  return true;
}

void Report(double seconds, double cpu_seconds, std::uint64_t bytes) {
  std::printf("seconds=%.6f cpu_seconds=%.6f bytes=%llu peak_rss_kb=%llu\n", seconds, cpu_seconds,
              static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(PeakMemoryKb()));
}

int Merge(const fs::path& dir) {
  Pair pair;
  if (!ReadPair(dir, pair)) return 1;
  fs::remove(dir / "out" / "merged.mem");
  const double cpu_start = CpuSeconds();
  const auto start = Clock::now();
  const auto merged =
      MergePair({dir / "master.mem", dir / "slave.mem", dir / "out" / "merged.mem", pair.master, pair.slave, {}, {}});
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!merged) {
    std::cerr << EnglishText(merged.error()) << "\n";
    return 1;
  }
  Report(seconds, CpuSeconds() - cpu_start, merged->output_bytes);
  return 0;
}

// What no merge can beat: read both data sections whole, write as many bytes as the
// merged file has, with the same durability (temporary name, flush, rename): the
// merge's own StagedOutputFile, so platform::CreateNewFile, WriteAll, FlushToDisk and
// RenameOver on either system.
int Floor(const fs::path& dir) {
  Pair pair;
  if (!ReadPair(dir, pair)) return 1;
  fs::remove(dir / "out" / "floor.mem");
  const std::uint64_t header_bytes =
      (static_cast<std::uint64_t>(pair.master.HeaderBlockCount) + pair.slave.AnalogChannelCount()) * 512;
  const double cpu_start = CpuSeconds();
  const auto start = Clock::now();
  auto master = ReadOnlyFile::Open(dir / "master.mem");
  auto slave = ReadOnlyFile::Open(dir / "slave.mem");
  if (!master || !slave) return 1;
  auto master_words = ReadDataSection(*master, pair.master.HeaderBlockCount, pair.master.AnalogChannelCount(),
                                      pair.master.TotalSampleCount);
  auto slave_words = ReadDataSection(*slave, pair.slave.HeaderBlockCount, pair.slave.AnalogChannelCount(),
                                     pair.slave.TotalSampleCount);
  if (!master_words || !slave_words) return 1;
  // The sources' own bytes go out, padded to the merged size: real memory, as a merge
  // writes, not pages never touched.
  const std::uint64_t data_bytes = DataSectionBytes(pair.master.AnalogChannelCount() + pair.slave.AnalogChannelCount(),
                                                    pair.master.TotalSampleCount);
  std::vector<std::uint8_t> header(header_bytes, 0);
  auto output = StagedOutputFile::Create(dir / "out" / "floor.mem");
  if (!output || !output->Write(header)) return 1;
  std::uint64_t left = data_bytes;
  for (const WordTable* table : {&*master_words, &*slave_words}) {
    const auto bytes = table->bytes().first(std::min<std::uint64_t>(left, table->bytes().size()));
    if (!output->Write(bytes)) return 1;
    left -= bytes.size();
  }
  if (left > 0 && !output->Write(std::vector<std::uint8_t>(left, 0))) return 1;
  if (!output->Commit()) return 1;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  Report(seconds, CpuSeconds() - cpu_start, header_bytes + data_bytes);
  return 0;
}

// A plain copy in chunks: the least one thread that never holds a record must do.
int Copy(const fs::path& dir) {
  Pair pair;
  if (!ReadPair(dir, pair)) return 1;
  fs::remove(dir / "out" / "copy.mem");
  const std::uint64_t header_bytes =
      (static_cast<std::uint64_t>(pair.master.HeaderBlockCount) + pair.slave.AnalogChannelCount()) * 512;
  const double cpu_start = CpuSeconds();
  const auto start = Clock::now();
  auto master = ReadOnlyFile::Open(dir / "master.mem");
  auto slave = ReadOnlyFile::Open(dir / "slave.mem");
  if (!master || !slave) return 1;
  const std::uint64_t data_bytes = DataSectionBytes(pair.master.AnalogChannelCount() + pair.slave.AnalogChannelCount(),
                                                    pair.master.TotalSampleCount);
  std::vector<std::uint8_t> header(header_bytes, 0);
  auto output = StagedOutputFile::Create(dir / "out" / "copy.mem");
  if (!output || !output->Write(header)) return 1;
  std::vector<std::uint8_t> buffer(2 << 20);
  std::uint64_t left = data_bytes;
  for (auto [file, h] : {std::pair{&*master, &pair.master}, std::pair{&*slave, &pair.slave}}) {
    std::uint64_t section =
        std::min<std::uint64_t>(left, DataSectionBytes(h->AnalogChannelCount(), h->TotalSampleCount));
    std::uint64_t at = DataSectionOffset(h->HeaderBlockCount);
    while (section > 0) {
      const auto n = std::min<std::uint64_t>(section, buffer.size());
      if (!file->ReadExact(at, std::span(buffer.data(), n))) return 1;
      if (!output->Write(std::span(buffer.data(), n))) return 1;
      at += n;
      section -= n;
      left -= n;
    }
  }
  std::fill(buffer.begin(), buffer.end(), 0);
  while (left > 0) {
    const auto n = std::min<std::uint64_t>(left, buffer.size());
    if (!output->Write(std::span(buffer.data(), n))) return 1;
    left -= n;
  }
  if (!output->Commit()) return 1;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  Report(seconds, CpuSeconds() - cpu_start, header_bytes + data_bytes);
  return 0;
}

int Info(const fs::path& file) {
  const std::int64_t before = BytesRead();
  const auto start = Clock::now();
  const auto read = ReadRecordingHeader(file);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!read) {
    std::cerr << EnglishText(read.error()) << "\n";
    return 1;
  }
  std::printf("seconds=%.6f bytes_read=%lld file_bytes=%llu peak_rss_kb=%llu\n", seconds,
              static_cast<long long>(BytesRead() - before), static_cast<unsigned long long>(fs::file_size(file)),
              static_cast<unsigned long long>(PeakMemoryKb()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
  const auto path = [&](std::size_t i) { return platform::PathFromUtf8(args[i]); };
  if (args.size() == 3 && args[0] == "generate") return Generate(args[1], path(2)) ? 0 : 1;
  if (args.size() == 2 && args[0] == "merge") return Merge(path(1));
  if (args.size() == 2 && args[0] == "floor") return Floor(path(1));
  if (args.size() == 2 && args[0] == "copy") return Copy(path(1));
  if (args.size() == 2 && args[0] == "info") return Info(path(1));
  std::cerr << "usage: merge_bench generate CASE DIR | merge DIR | floor DIR | copy DIR | info FILE\n";
  return 2;
}
