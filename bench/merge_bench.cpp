// One merge, or its floor, per process, so that time and peak memory belong to it alone.
// The bench script runs these alternately and takes medians.
//
//   merge_bench generate CASE DIR   writes DIR/master.mem and DIR/slave.mem (and for a
//                                   set DIR/slave2.mem, DIR/slave3.mem, ...)
//   merge_bench merge DIR           merges them into DIR/out/merged.mem (a set in one pass)
//   merge_bench sinc DIR            merges a pair with the band-limited interpolation and
//                                   a delay and drift (25 us late, +30 ppm)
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
#include "merge/set_merge.h"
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
  std::vector<SideShape> more_slaves;
  if (name == "slaves3") {
    // One master and three slaves, as many channels together as a recording holds: one
    // aligned, one with another pre-trigger, one at half the rate.
    master = {"8835", 4, 1'000'000, "100", "10000", "10", 6000};
    slave = master;
    more_slaves = {{"8841", 4, 1'000'000, "100", "10000", "20", 6000},
                   {"8835", 4, 1'000'000, "50", "20000", "20", 6000}};
  } else if (name == "aligned") {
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
    std::cerr << "unknown case " << name << " (aligned, resampled, mixed, large, huge, slaves3)\n";
    return false;
  }
  fs::create_directories(dir / "out");
  std::vector<std::pair<std::string, SideShape>> files = {{"master.mem", master}, {"slave.mem", slave}};
  for (std::size_t s = 0; s < more_slaves.size(); ++s) {
    files.emplace_back("slave" + std::to_string(s + 2) + ".mem", more_slaves[s]);
  }
  for (const auto& [file, shape] : files) {
    if (auto written = WriteRecording(dir / file, Spec(shape, "10:00:00")); !written) {
      std::cerr << EnglishText(written.error()) << "\n";
      return false;
    }
  }
  return true;
}

// The master and its slaves: slave.mem, then slave2.mem, slave3.mem, ... where a case has
// them.
struct Pair {
  RecordingHeader master, slave;
  std::vector<fs::path> slave_paths;
  std::vector<RecordingHeader> slaves;  // slave first
  int slave_channels = 0;               // of every slave together
};

bool ReadPair(const fs::path& dir, Pair& pair) {
  auto master = ReadRecordingHeader(dir / "master.mem");
  if (!master) {
    std::cerr << EnglishText(master.error()) << "\n";
    return false;
  }
  pair.master = std::move(*master);
  for (int s = 1; s == 1 || fs::exists(dir / ("slave" + std::to_string(s) + ".mem")); ++s) {
    const fs::path path = dir / (s == 1 ? std::string("slave.mem") : "slave" + std::to_string(s) + ".mem");
    auto slave = ReadRecordingHeader(path);
    if (!slave) {
      std::cerr << EnglishText(slave.error()) << "\n";
      return false;
    }
    pair.slave_channels += slave->AnalogChannelCount();
    pair.slave_paths.push_back(path);
    pair.slaves.push_back(std::move(*slave));
  }
  pair.slave = pair.slaves.front();
  return true;
}

void Report(double seconds, double cpu_seconds, std::uint64_t bytes) {
  std::printf("seconds=%.6f cpu_seconds=%.6f bytes=%llu peak_rss_kb=%llu\n", seconds, cpu_seconds,
              static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(PeakMemoryKb()));
}

int Merge(const fs::path& dir, Resampling resampling = Resampling::Linear) {
  Pair pair;
  if (!ReadPair(dir, pair)) return 1;
  fs::remove(dir / "out" / "merged.mem");
  const double cpu_start = CpuSeconds();
  const auto start = Clock::now();
  Result<std::uint64_t> merged = std::uint64_t{0};
  if (pair.slaves.size() == 1) {
    PairRequest request{
        dir / "master.mem", dir / "slave.mem", dir / "out" / "merged.mem", pair.master, pair.slave, {}, {}};
    if (resampling == Resampling::Sinc) {
      request.resampling = resampling;
      request.correction = TimeCorrection{25e-6, 30};
    }
    const auto one = MergePair(request);
    merged = one ? Result<std::uint64_t>(one->output_bytes) : Result<std::uint64_t>(one.error());
  } else {
    const auto set = MergeSet({dir / "master.mem",
                               pair.slave_paths,
                               dir / "out" / "merged.mem",
                               pair.master,
                               pair.slaves,
                               {},
                               std::vector<ChannelSet>(pair.slaves.size())});
    merged = set ? Result<std::uint64_t>(set->output_bytes) : Result<std::uint64_t>(set.error());
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!merged) {
    std::cerr << EnglishText(merged.error()) << "\n";
    return 1;
  }
  Report(seconds, CpuSeconds() - cpu_start, *merged);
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
      (static_cast<std::uint64_t>(pair.master.HeaderBlockCount) + pair.slave_channels) * 512;
  const double cpu_start = CpuSeconds();
  const auto start = Clock::now();
  std::vector<WordTable> tables;
  std::vector<std::pair<fs::path, const RecordingHeader*>> sources = {{dir / "master.mem", &pair.master}};
  for (std::size_t s = 0; s < pair.slaves.size(); ++s) sources.emplace_back(pair.slave_paths[s], &pair.slaves[s]);
  for (const auto& [path, h] : sources) {
    auto file = ReadOnlyFile::Open(path);
    if (!file) return 1;
    auto words = ReadDataSection(*file, h->HeaderBlockCount, h->AnalogChannelCount(), h->TotalSampleCount);
    if (!words) return 1;
    tables.push_back(std::move(*words));
  }
  // The sources' own bytes go out, padded to the merged size: real memory, as a merge
  // writes, not pages never touched.
  const std::uint64_t data_bytes =
      DataSectionBytes(pair.master.AnalogChannelCount() + pair.slave_channels, pair.master.TotalSampleCount);
  std::vector<std::uint8_t> header(header_bytes, 0);
  auto output = StagedOutputFile::Create(dir / "out" / "floor.mem");
  if (!output || !output->Write(header)) return 1;
  std::uint64_t left = data_bytes;
  for (const WordTable& table : tables) {
    const auto bytes = table.bytes().first(std::min<std::uint64_t>(left, table.bytes().size()));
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
      (static_cast<std::uint64_t>(pair.master.HeaderBlockCount) + pair.slave_channels) * 512;
  const double cpu_start = CpuSeconds();
  const auto start = Clock::now();
  std::vector<std::pair<ReadOnlyFile, const RecordingHeader*>> sources;
  for (std::size_t s = 0; s <= pair.slaves.size(); ++s) {
    auto file = ReadOnlyFile::Open(s == 0 ? dir / "master.mem" : pair.slave_paths[s - 1]);
    if (!file) return 1;
    sources.emplace_back(std::move(*file), s == 0 ? &pair.master : &pair.slaves[s - 1]);
  }
  const std::uint64_t data_bytes =
      DataSectionBytes(pair.master.AnalogChannelCount() + pair.slave_channels, pair.master.TotalSampleCount);
  std::vector<std::uint8_t> header(header_bytes, 0);
  auto output = StagedOutputFile::Create(dir / "out" / "copy.mem");
  if (!output || !output->Write(header)) return 1;
  std::vector<std::uint8_t> buffer(2 << 20);
  std::uint64_t left = data_bytes;
  for (auto& [file_object, h] : sources) {
    const ReadOnlyFile* file = &file_object;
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
  if (args.size() == 2 && args[0] == "sinc") return Merge(path(1), Resampling::Sinc);
  if (args.size() == 2 && args[0] == "floor") return Floor(path(1));
  if (args.size() == 2 && args[0] == "copy") return Copy(path(1));
  if (args.size() == 2 && args[0] == "info") return Info(path(1));
  std::cerr << "usage: merge_bench generate CASE DIR | merge DIR | sinc DIR | floor DIR | copy DIR | info FILE\n";
  return 2;
}
