// A whole merge run over a fuzzed master and slave that the walk pairs.
#include <algorithm>
#include <optional>

#include "fuzz_entries.h"
#include "fuzz_files.h"
#include "fuzz_input.h"
#include "memfile/file_io.h"
#include "memfile/header_block.h"
#include "memfile/platform/platform.h"
#include "memfile/side_info.h"
#include "merge/merge_run.h"
#include "merge/pair_values.h"
#include "reference_merge.h"

namespace memmerge::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSourceName = "A0001.MEM";  // both recorders name their files alike
constexpr const char* kOutputName = "ΣA0001.MEM";
const std::vector<std::uint8_t> kEarlierBytes(700, 0xEE);  // an output of an earlier run

// The reference merge holds full-size tables; beyond these it is not asked.
constexpr std::int64_t kReferenceSpanLimit = 1 << 20;
constexpr std::int64_t kReferenceTableLimit = 1 << 22;

// Both files carry the same start time, so the walk makes exactly one pair of them.
class PairHost final : public MergeHost {
 public:
  PairHost(const fs::path& root, std::uint8_t options) : options_(options) {
    for (int side : {kMasterSide, kSlaveSide}) {
      directory_[side] = root / (side == kMasterSide ? "master" : "slave");
      catalogue_[side] = RecordingCatalogue{{kSourceName}, {0}, 0};
    }
    output_directory_ = root / "out";
  }

  const RecordingCatalogue& Catalogue(int side) const override { return catalogue_[side]; }
  fs::path SideDirectory(int side) const override { return directory_[side]; }
  SideSelection SelectIntoSide(int side, const std::string& name) override {
    const SideRead read = ReadSideInfo(directory_[side] / name);
    if (read.outcome == SideReadOutcome::Read) info_[side] = read.info;
    return {read.outcome, read.message};
  }
  const SideInfo& Info(int side) const override { return info_[side]; }
  std::string AllowedDifferenceText() const override { return "5"; }
  std::string OutputPrefix() const override { return DisplayPath(output_directory_ / platform::PathFromUtf8("Σ")); }
  bool DeleteSourcesChecked() const override { return (options_ & kDeleteSources) != 0; }
  bool InvertChecked(int index) const override { return Inverted(options_)[static_cast<std::size_t>(index)]; }
  void ProcessPendingEvents() override {}
  void PairFinished(const PairReport& report) override { reports.push_back(report); }
  void SourceDeleted(const fs::path& path) override { deleted.push_back(path); }
  void DeletionFailed(const fs::path& path, const std::string& reason) override {
    deletion_failures.push_back(path.string() + ": " + reason);
  }

  static std::vector<bool> Inverted(std::uint8_t options) {
    std::vector<bool> boxes(32, false);
    boxes[0] = (options & kInvertMasterFirst) != 0;
    boxes[17] = (options & kInvertSlaveLast) != 0;
    return boxes;
  }

  fs::path SourcePath(int side) const { return directory_[side] / kSourceName; }
  fs::path OutputPath() const { return output_directory_ / platform::PathFromUtf8(kOutputName); }
  const fs::path& output_directory() const { return output_directory_; }

  std::vector<PairReport> reports;
  std::vector<fs::path> deleted;
  std::vector<std::string> deletion_failures;

 private:
  std::uint8_t options_;
  fs::path directory_[2];
  fs::path output_directory_;
  RecordingCatalogue catalogue_[2];
  SideInfo info_[2];
};

// The data section the plain reference merge builds for the pair, when its tables stay small.
std::optional<std::vector<StoredWord>> ReferenceData(const SideInfo& m, const SideInfo& s, const PairParts& parts) {
  const testing::ReferenceInput in =
      testing::ReferenceInputOf(m, s, parts.master, parts.slave, PairHost::Inverted(parts.options));
  if (!in.aligned && (in.master_span >= kReferenceSpanLimit ||
                      (std::int64_t{in.slave_span} + 1) * in.slave_channels > kReferenceTableLimit)) {
    return std::nullopt;
  }
  return testing::ReferenceMerge(in);
}

std::string CheckFailed(const PairHost& host, const PairParts& parts) {
  if (host.reports[0].reason.empty()) return "a failed pair without a reason";
  if (!host.deleted.empty()) return "a source of a failed pair was deleted";
  if (ReadFile(host.SourcePath(kMasterSide)) != std::vector(parts.master.begin(), parts.master.end()) ||
      ReadFile(host.SourcePath(kSlaveSide)) != std::vector(parts.slave.begin(), parts.slave.end())) {
    return "a source of a failed pair changed: " + host.reports[0].reason;
  }
  const auto left = EntryNames(host.output_directory());
  if ((parts.options & kEarlierOutput) == 0) {
    if (!left.empty()) return "a failed pair left " + *left.begin() + ": " + host.reports[0].reason;
    return {};
  }
  if (left != std::set<std::string>{kOutputName} || ReadFile(host.OutputPath()) != kEarlierBytes) {
    return "a failed pair touched the earlier output: " + host.reports[0].reason;
  }
  return {};
}

std::string CheckMerged(const PairHost& host, const PairParts& parts) {
  if (EntryNames(host.output_directory()) != std::set<std::string>{kOutputName}) {
    return "the output directory holds more than the merged file";
  }
  const SideInfo& m = host.Info(kMasterSide);
  const SideInfo& s = host.Info(kSlaveSide);
  const std::int64_t blocks = m.HeaderBlockCount + s.AnalogChannelCount;
  const std::int64_t channels = m.AnalogChannelCount + s.AnalogChannelCount;
  const std::uint64_t data_bytes = 2 * static_cast<std::uint64_t>(channels) * m.TotalSampleCount;
  const auto output = ReadFile(host.OutputPath());
  if (output.size() != BlockOffset(blocks) + data_bytes) {
    return "merged file of " + std::to_string(output.size()) + " bytes, its sources say " +
           std::to_string(BlockOffset(blocks) + data_bytes);
  }
  if (HeaderBlockCountOf(HeaderField(output, 1)) != blocks) {
    return "merged header's F1 \"" + QuotedField(HeaderField(output, 1)) + "\" does not say " + std::to_string(blocks) +
           " blocks";
  }
  const SideRead merged = ReadSideInfo(host.OutputPath());
  if (merged.outcome != SideReadOutcome::Read) return "merged file does not read back: " + merged.message;
  if (merged.info.TotalSampleCount != m.TotalSampleCount) return "merged file's sample count differs";

  const auto words = testing::WordsAt(output, BlockOffset(blocks), data_bytes / 2);
  const auto master_words = testing::WordsAt(parts.master, BlockOffset(m.HeaderBlockCount),
                                    static_cast<std::uint64_t>(m.AnalogChannelCount) * m.TotalSampleCount);
  const bool first_inverted = (parts.options & kInvertMasterFirst) != 0;
  for (std::int64_t k = 0; k < m.TotalSampleCount; ++k) {
    for (int c = first_inverted ? 1 : 0; c < m.AnalogChannelCount; ++c) {
      if (words[k * channels + c] != master_words[k * m.AnalogChannelCount + c]) {
        return "master channel " + std::to_string(c + 1) + " sample " + std::to_string(k) + " changed";
      }
    }
  }
  if (const auto reference = ReferenceData(m, s, parts); reference && *reference != words) {
    return "merged data section differs from the reference merge";
  }

  const bool deleting = (parts.options & kDeleteSources) != 0;
  if (!host.deletion_failures.empty()) return "deletion failed: " + host.deletion_failures[0];
  if (deleting != (host.deleted.size() == 2) || (!deleting && !host.deleted.empty())) {
    return "deleted " + std::to_string(host.deleted.size()) + " sources";
  }
  for (int side : {kMasterSide, kSlaveSide}) {
    if (fs::exists(host.SourcePath(side)) == deleting) return "a source is there that should not be, or is gone";
  }
  return {};
}

}  // namespace

std::string FuzzPairMerge(std::span<const std::uint8_t> data) {
  if (data.size() > kMaxInputBytes) return {};
  const PairParts parts = SplitPairInput(data);
  const fs::path root = FreshDirectory("pair");
  PairHost host(root, parts.options);
  for (const auto& directory :
       {host.SideDirectory(kMasterSide), host.SideDirectory(kSlaveSide), host.output_directory()}) {
    fs::create_directories(directory);
  }
  if (!WriteFile(host.SourcePath(kMasterSide), parts.master) || !WriteFile(host.SourcePath(kSlaveSide), parts.slave)) {
    return "cannot write the input's files";
  }
  if ((parts.options & kEarlierOutput) != 0 && !WriteFile(host.OutputPath(), kEarlierBytes)) {
    return "cannot write the earlier output";
  }

  const RunSummary summary = RunMerge(host);
  if (host.reports.size() != 1 || summary.merged + summary.failed != 1 || summary.without_partner != 0) {
    return "the walk did not make exactly one pair";
  }
  if (host.reports[0].merged != (summary.merged == 1)) return "the report and the summary disagree";
  return host.reports[0].merged ? CheckMerged(host, parts) : CheckFailed(host, parts);
}

}  // namespace memmerge::fuzz
