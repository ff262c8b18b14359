// A whole merge run over a fuzzed master and slave that the walk pairs.
#include <algorithm>
#include <array>
#include <optional>

#include "base/file_io.h"
#include "base/platform/platform.h"
#include "fuzz_entries.h"
#include "fuzz_files.h"
#include "fuzz_input.h"
#include "memfile/header_block.h"
#include "memfile/record_values.h"
#include "memfile/recording_header.h"
#include "merge/merge_run.h"
#include "reference_merge.h"

namespace memmerge::fuzz {
namespace {

namespace fs = std::filesystem;

// Each side's catalogue lists only this name, and each source is written under it in that side's
// directory.
constexpr const char* kSourceName = "A0001.MEM";  // both recorders name their files alike
// The checks expect the output directory to hold exactly this entry after a merge, and nothing new
// after a failure.
constexpr const char* kOutputName = "ΣA0001.MEM";
// This is written at the output path when kEarlierOutput is set. A failed pair must leave all 700
// bytes unchanged.
const std::vector<std::uint8_t> kEarlierBytes(700, 0xEE);  // an output of an earlier run

// The reference merge holds full-size tables; beyond these it is not asked.
constexpr std::int64_t kReferenceSpanLimit = 1 << 20;
// A pair that is not aligned skips the reference when (slave_span + 1) × slave_channels reaches
// this limit. For example, a span of 262143 with 16 channels gives 4194304, which equals 1 << 22
// and is skipped.
constexpr std::int64_t kReferenceTableLimit = 1 << 22;

// Both files carry the same start time, so the walk makes exactly one pair of them.
class PairHost final : public RunObserver {
 public:
  // Creates no directories. The sides live in root/master and root/slave and the output in
  // root/out, and FuzzPairMerge creates all three before Run.
  PairHost(const fs::path& root, std::uint8_t options) : options_(options) {
    for (int side : {kMasterSide, kSlaveSide}) {
      sides_[side] =
          RunSide{RecordingCatalogue{{kSourceName}, {0}, 0}, root / (side == kMasterSide ? "master" : "slave")};
    }
    output_directory_ = root / "out";
  }

  RunSummary Run() {
    MergeSettings settings;
    // The prefix is the output directory's path followed by "Σ".
    settings.output_prefix = DisplayPath(output_directory_ / platform::PathFromUtf8("Σ"));
    settings.delete_sources = (options_ & kDeleteSources) != 0;
    const auto inverted = Inverted(options_);
    // The 32 boxes split into two sets of 16: box 0 becomes inverted[0] bit 0, and box 17 becomes
    // inverted[1] bit 1.
    for (int index = 0; index < 32; ++index) {
      if (inverted[static_cast<std::size_t>(index)])
        settings.inverted[index / 16].set(static_cast<std::size_t>(index % 16));
    }
    return RunMerge(settings, sides_, *this);
  }

  // The observer callbacks only append to the public vectors, which the checks read after Run
  // returns.
  void PairFinished(const PairReport& report) override { reports.push_back(report); }
  void SourceDeleted(const fs::path& path) override { deleted.push_back(path); }
  void DeletionFailed(const fs::path&, const Error& error) override { deletion_failures.push_back(EnglishText(error)); }

  // The invert boxes of the window's two panels: 0..15 master rows, 16..31 slave rows.
  static std::vector<bool> Inverted(std::uint8_t options) {
    // Only boxes 0 and 17 can be set. ReferenceData passes the same vector to the reference merge,
    // so both merges invert the same rows.
    std::vector<bool> boxes(32, false);
    boxes[0] = (options & kInvertMasterFirst) != 0;
    boxes[17] = (options & kInvertSlaveLast) != 0;
    return boxes;
  }

  const fs::path& SideDirectory(int side) const { return sides_[side].directory; }
  fs::path SourcePath(int side) const { return sides_[side].directory / kSourceName; }
  fs::path OutputPath() const { return output_directory_ / platform::PathFromUtf8(kOutputName); }
  const fs::path& output_directory() const { return output_directory_; }
  // Reads reports[0], so it may only be called after a run that produced a report. It is empty for
  // a merged pair.
  std::string Reason() const { return reports[0].merged() ? std::string() : EnglishText(reports[0].outcome.error()); }

  std::vector<PairReport> reports;
  std::vector<fs::path> deleted;
  std::vector<std::string> deletion_failures;

 private:
  std::uint8_t options_;
  std::array<RunSide, 2> sides_;
  fs::path output_directory_;
};

// The data section the plain reference merge builds for the pair, when its tables stay small.
std::optional<std::vector<StoredWord>> ReferenceData(const RecordingHeader& m, const RecordingHeader& s,
                                                     const PairParts& parts) {
  const testing::ReferenceInput in =
      testing::ReferenceInputOf(m, s, parts.master, parts.slave, PairHost::Inverted(parts.options));
  // Aligned pairs always get a reference. Other pairs get one only while both table limits stay
  // below their bounds.
  if (!in.aligned && (in.master_span >= kReferenceSpanLimit ||
                      (std::int64_t{in.slave_span} + 1) * in.slave_channels > kReferenceTableLimit)) {
    return std::nullopt;
  }
  return testing::ReferenceMerge(in);
}

std::string CheckFailed(const PairHost& host, const PairParts& parts) {
  // A failed pair must give a reason, delete nothing, and leave both sources byte for byte as the
  // input gave them.
  if (host.Reason().empty()) return "a failed pair without a reason";
  if (!host.deleted.empty()) return "a source of a failed pair was deleted";
  if (ReadFile(host.SourcePath(kMasterSide)) != std::vector(parts.master.begin(), parts.master.end()) ||
      ReadFile(host.SourcePath(kSlaveSide)) != std::vector(parts.slave.begin(), parts.slave.end())) {
    return "a source of a failed pair changed: " + host.Reason();
  }
  const auto left = EntryNames(host.output_directory());
  // Without an earlier output the output directory must stay empty; with one, it must hold only
  // that file with its 700 bytes unchanged.
  if ((parts.options & kEarlierOutput) == 0) {
    if (!left.empty()) return "a failed pair left " + *left.begin() + ": " + host.Reason();
    return {};
  }
  if (left != std::set<std::string>{kOutputName} || ReadFile(host.OutputPath()) != kEarlierBytes) {
    return "a failed pair touched the earlier output: " + host.Reason();
  }
  return {};
}

std::string CheckMerged(const PairHost& host, const PairParts& parts) {
  if (EntryNames(host.output_directory()) != std::set<std::string>{kOutputName}) {
    return "the output directory holds more than the merged file";
  }
  // The sources may be deleted by now: their headers come from the fuzzed bytes.
  const auto master_header = ParseRecordingHeader(parts.master, "master");
  const auto slave_header = ParseRecordingHeader(parts.slave, "slave");
  if (!master_header || !slave_header) return "a pair merged whose headers do not read";
  const RecordingHeader& m = *master_header;
  const RecordingHeader& s = *slave_header;
  // The merged header keeps the master's blocks and adds one block per slave channel. The data
  // holds 2 bytes per word for every channel at the master's sample count; with 2 + 2 channels and
  // 32 samples, that is 2 × 4 × 32 = 256 bytes.
  const std::int64_t blocks = m.HeaderBlockCount + s.AnalogChannelCount();
  const std::int64_t channels = m.AnalogChannelCount() + s.AnalogChannelCount();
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
  const auto merged = ReadRecordingHeader(host.OutputPath());
  if (!merged) return "merged file does not read back: " + EnglishText(merged.error());
  if (merged->TotalSampleCount != m.TotalSampleCount) return "merged file's sample count differs";

  // Each merged row puts the master's channels first. With 2 master and 2 slave channels, sample 5
  // channel 1 is word 5 × 4 + 1 = 21 of the output and word 5 × 2 + 1 = 11 of the master.
  const auto words = testing::WordsAt(output, BlockOffset(blocks), data_bytes / 2);
  const auto master_words = testing::WordsAt(parts.master, BlockOffset(m.HeaderBlockCount),
                                             static_cast<std::uint64_t>(m.AnalogChannelCount()) * m.TotalSampleCount);
  const bool first_inverted = (parts.options & kInvertMasterFirst) != 0;
  for (std::int64_t k = 0; k < m.TotalSampleCount; ++k) {
    // An inverted first master row is left out of the comparison by starting at channel 1.
    for (int c = first_inverted ? 1 : 0; c < m.AnalogChannelCount(); ++c) {
      if (words[k * channels + c] != master_words[k * m.AnalogChannelCount() + c]) {
        return "master channel " + std::to_string(c + 1) + " sample " + std::to_string(k) + " changed";
      }
    }
  }
  // When a reference exists, the whole data section must equal it, slave channels included.
  if (const auto reference = ReferenceData(m, s, parts); reference && *reference != words) {
    return "merged data section differs from the reference merge";
  }

  const bool deleting = (parts.options & kDeleteSources) != 0;
  if (!host.deletion_failures.empty()) return "deletion failed: " + host.deletion_failures[0];
  // When not deleting, a single deletion passes the first test, and the second test catches it.
  if (deleting != (host.deleted.size() == 2) || (!deleting && !host.deleted.empty())) {
    return "deleted " + std::to_string(host.deleted.size()) + " sources";
  }
  for (int side : {kMasterSide, kSlaveSide}) {
    // After deletion both sources must be gone; otherwise both must still exist.
    if (fs::exists(host.SourcePath(side)) == deleting) return "a source is there that should not be, or is gone";
  }
  return {};
}

}  // namespace

std::string FuzzPairMerge(std::span<const std::uint8_t> data) {
  if (data.size() > kMaxInputBytes) return {};
  // Each input gets its own root from FreshDirectory, so runs do not see each other's files.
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
  // The earlier output is written before the run, so CheckFailed can compare it afterwards.
  if ((parts.options & kEarlierOutput) != 0 && !WriteFile(host.OutputPath(), kEarlierBytes)) {
    return "cannot write the earlier output";
  }

  const RunSummary summary = host.Run();
  // Exactly one pair: one report, one merged or failed pair in the summary, and none without a
  // partner.
  if (host.reports.size() != 1 || summary.merged + summary.failed != 1 || summary.without_partner != 0) {
    return "the walk did not make exactly one pair";
  }
  if (host.reports[0].merged() != (summary.merged == 1)) return "the report and the summary disagree";
  return host.reports[0].merged() ? CheckMerged(host, parts) : CheckFailed(host, parts);
}

}  // namespace memmerge::fuzz
