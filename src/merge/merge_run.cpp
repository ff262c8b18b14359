#include "merge/merge_run.h"

#include <algorithm>
#include <system_error>

#include "base/file_io.h"
#include "base/platform/platform.h"
#include "memfile/recording_header.h"
#include "merge/output_path.h"
#include "merge/pair_merge.h"
#include "merge/run_plan.h"

namespace memmerge {
namespace {

// What the run has done with the slave file at the current slave position.
struct SlaveUse {
  bool paired = false;
  bool all_merged = true;
};

class Run {
 public:
  Run(const MergeSettings& settings, const std::array<RunSide, 2>& sides, RunObserver& observer)
      : settings_(settings), sides_(sides), observer_(observer) {}

  RunSummary Walk() {
    const auto steps =
        PlanRun(settings_.tolerance_seconds, sides_[kMasterSide].catalogue, sides_[kSlaveSide].catalogue);
    for (const RunStep& step : steps) {
      if (step.kind == RunStep::LeaveSlave) {
        LeaveSlave(step.slave);
        continue;
      }
      if (step.kind == RunStep::Pair) ProcessPair(step.master, step.slave);
      if (observer_.StopRequested()) break;
    }
    summary_.without_partner =
        static_cast<int>(sides_[kMasterSide].catalogue.LastIndex + 1) - summary_.merged - summary_.failed;
    return summary_;
  }

 private:
  std::filesystem::path SourcePathOf(int side, std::int64_t index) const {
    return SourcePath(sides_[side].directory, sides_[side].catalogue.FileName[index]);
  }

  void ProcessPair(std::int64_t master, std::int64_t slave) {
    PairReport report;
    report.master_name = sides_[kMasterSide].catalogue.FileName[master];
    report.slave_name = sides_[kSlaveSide].catalogue.FileName[slave];
    report.output_path = PairOutputPath(settings_, report.master_name);
    const auto master_path = SourcePathOf(kMasterSide, master);
    const auto slave_path = SourcePathOf(kSlaveSide, slave);
    observer_.PairSelected(report);

    if (auto failure = Merge(master_path, slave_path, report)) {
      report.failure = std::move(*failure);
      ++summary_.failed;
    } else {
      report.merged = true;
      ++summary_.merged;
    }
    observer_.PairFinished(report);

    slave_use_.paired = true;
    slave_use_.all_merged = slave_use_.all_merged && report.merged;
    if (report.merged && settings_.delete_sources) Delete(master_path);
  }

  // Empty when the pair was merged.
  std::optional<Error> Merge(const std::filesystem::path& master_path, const std::filesystem::path& slave_path,
                             PairReport& report) const {
    const auto master_header = ReadRecordingHeader(master_path);
    if (!master_header) return master_header.error();
    const auto slave_header = ReadRecordingHeader(slave_path);
    if (!slave_header) return slave_header.error();
    if (auto clash = OutputOverwritesRecording(report.output_path, sides_)) return clash;
    const PairRequest request{master_path,
                              slave_path,
                              report.output_path,
                              *master_header,
                              *slave_header,
                              settings_.inverted[kMasterSide],
                              settings_.inverted[kSlaveSide]};
    const auto merged = MergePair(request);
    if (!merged) return merged.error();
    report.aligned = merged->aligned;
    return std::nullopt;
  }

  // The slave file at this position is passed for good: delete it when asked and every
  // pair it took part in was merged.
  void LeaveSlave(std::int64_t slave) {
    if (settings_.delete_sources && slave_use_.paired && slave_use_.all_merged) Delete(SourcePathOf(kSlaveSide, slave));
    slave_use_ = SlaveUse{};
  }

  void Delete(const std::filesystem::path& path) {
    if (const auto removed = platform::RemoveFile(path); !removed) {
      observer_.DeletionFailed(path, MakeError(ErrorKind::WriteFailed, Msg(MessageId::CannotDelete, DisplayPath(path),
                                                                           removed.error().reason)));
      return;
    }
    observer_.SourceDeleted(path);
  }

  const MergeSettings& settings_;
  const std::array<RunSide, 2>& sides_;
  RunObserver& observer_;
  SlaveUse slave_use_;
  RunSummary summary_;
};

}  // namespace

// An output must never replace one of the recordings the run reads: a source not yet
// merged would be lost.
std::optional<Error> OutputOverwritesRecording(const std::filesystem::path& output,
                                               const std::array<RunSide, 2>& sides) {
  std::error_code error;
  if (!std::filesystem::exists(output, error)) return std::nullopt;
  const auto name = platform::Utf8Of(output.filename());
  const auto parent = output.has_parent_path() ? output.parent_path() : std::filesystem::path(".");
  for (int side : {kMasterSide, kSlaveSide}) {
    // The directory first: outputs rarely go into a source directory, and a run of ten
    // thousand pairs whose outputs exist would otherwise search the names every time.
    if (!std::filesystem::equivalent(parent, sides[side].directory, error)) continue;
    const auto& names = sides[side].catalogue.FileName;
    if (std::find(names.begin(), names.end(), name) != names.end()) {
      return MakeError(ErrorKind::Invalid, Msg(side == kMasterSide ? MessageId::OutputOverwritesMasterRecording
                                                                   : MessageId::OutputOverwritesSlaveRecording,
                                               DisplayPath(output)));
    }
  }
  return std::nullopt;
}

RunSummary RunMerge(const MergeSettings& settings, const std::array<RunSide, 2>& sides, RunObserver& observer) {
  return Run(settings, sides, observer).Walk();
}

Message SummaryMessage(const RunSummary& summary) {
  return Msg(MessageId::RunSummary, summary.merged, summary.without_partner, summary.failed);
}

std::filesystem::path PairOutputPath(const MergeSettings& settings, const std::string& master_name) {
  return OutputPathFor(settings.output_prefix, master_name);
}

}  // namespace memmerge
