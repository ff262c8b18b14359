/*
 * Sets up the fault tests and checks their results. RunFixture creates master, slave and output
 * directories under one temporary root, writes generated recordings into them, and afterwards
 * lists the sources and any leftover partial outputs. CheckMergedOutput compares a merged file's
 * size and the master's words with what the generator wrote. RunCommandLineReport packs the
 * status, standard output and standard error of one run into a single text, which
 * ParseCommandLineReport splits again, so a child process can hand the result back as one string.
 */
#include "fault_fixture.h"

#include <sstream>

#include "base/output_file.h"
#include "cli/command_line.h"
#include "memfile/header_block.h"
#include "memfile/recording_header.h"

namespace memmerge::testing {

namespace fs = std::filesystem;

RunFixture::RunFixture() {
  directory[kMaster] = root / "master";
  directory[kSlave] = root / "slave";
  out = root / "out";
  for (const auto& dir : {directory[kMaster], directory[kSlave], out}) fs::create_directory(dir);
  // Every directory, the root included, gets fs::perms::all, whatever permissions it was created
  // with.
  for (const auto& dir : {root.path(), directory[kMaster], directory[kSlave], out}) {
    fs::permissions(dir, fs::perms::all);
  }
}

void RunFixture::Add(int side, const std::string& name, const std::string& start_time, std::int64_t samples) {
  RecordingSpec spec;
  spec.start_time = start_time;
  spec.samples = samples;
  // The record length in divisions is samples / 100 + 1: 4 samples give "1", 500000 give "5001".
  spec.record_length_div = std::to_string(samples / 100 + 1);
  // The side is added to the value so master and slave words differ; the modulo keeps each value
  // in 0 to 29999. For example sample 2 of master channel 1 is 17.
  spec.value = [side](std::int64_t k, int c) { return static_cast<int>((k * 7 + c * 3 + side) % 30000); };
  if (!WriteRecording(Source(side, name), spec)) throw std::runtime_error("cannot write " + name);
}

std::vector<std::string> RunFixture::MergeArgs(bool delete_sources) const {
  std::vector<std::string> args = {
      "merge",           "--master", directory[kMaster].string(), "--slave", directory[kSlave].string(),
      "--output-prefix", prefix()};
  if (delete_sources) args.push_back("--delete-sources");
  return args;
}

std::map<std::string, std::vector<std::uint8_t>> RunFixture::Sources() const {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (int side : {kMaster, kSlave}) {
    for (const auto& entry : fs::directory_iterator(directory[side])) {
      if (!entry.is_regular_file()) continue;
      files[(side == kMaster ? "master/" : "slave/") + entry.path().filename().string()] = ReadBytes(entry.path());
    }
  }
  return files;
}

std::vector<fs::path> RunFixture::PartialFiles() const {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
    if (IsPartialOutputName(entry.path().filename().string())) found.push_back(entry.path());
  }
  return found;
}

std::string CheckMergedOutput(const fs::path& output, std::int64_t samples) {
  const auto read = ReadRecordingHeader(output);
  if (!read) return "not a usable recording: " + EnglishText(read.error());
  const auto bytes = ReadBytes(output);
  // The file size is 20 header blocks plus 2 bytes per word times 4 columns (two master and two
  // slave channels) per sample; 4 samples add 32 bytes.
  const std::uint64_t expected = 20 * kBlockSize + 2 * 4 * static_cast<std::uint64_t>(samples);
  if (read->HeaderBlockCount != 20 || bytes.size() != expected) {
    return std::to_string(bytes.size()) + " bytes, expected " + std::to_string(expected);
  }
  for (std::int64_t k = 0; k < samples; ++k) {
    for (int c = 0; c < 2; ++c) {
      // kMaster is 0, so the master's words follow the formula in Add with no side term.
      const int value = static_cast<int>((k * 7 + c * 3) % 30000);
      const std::size_t at = 20 * kBlockSize + 2 * static_cast<std::size_t>(k * 4 + c);
      // Each word is stored high byte first.
      if (bytes[at] != ((value >> 8) & 0xFF) || bytes[at + 1] != (value & 0xFF)) {
        return "master channel " + std::to_string(c + 1) + " sample " + std::to_string(k) + " differs";
      }
    }
  }
  return {};
}

std::string RunCommandLineReport(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = cli::RunCommandLine(args, out, err);
  return std::to_string(status) + '\x1f' + out.str() + '\x1f' + err.str();
}

CommandLineReport ParseCommandLineReport(const std::string& report) {
  const auto first = report.find('\x1f');
  // If the first separator is missing, the search starts at npos and also gives npos.
  const auto second = report.find('\x1f', first == std::string::npos ? first : first + 1);
  // A text without two separators is returned whole as err with status -1, so the caller still
  // sees what the child sent.
  if (first == std::string::npos || second == std::string::npos) return {-1, {}, report};
  return {std::stoi(report.substr(0, first)), report.substr(first + 1, second - first - 1), report.substr(second + 1)};
}

}  // namespace memmerge::testing
