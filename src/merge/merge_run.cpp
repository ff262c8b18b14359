/*
 * Drives one run over the steps WalkCatalogues yields. Run merges each Pair step (PreparePair,
 * then PairCorrection, then MergePair), reports it to the observer and tallies the outcome. It
 * tracks in SlaveUse how the current slave fared, so a LeaveSlave step can decide whether to
 * delete that slave. Free functions resolve reference channels by label and choose between the
 * given and the measured correction.
 */
#include "merge/merge_run.h"

#include <algorithm>
#include <system_error>

#include "base/file_io.h"
#include "base/platform/platform.h"
#include "memfile/number_text.h"
#include "memfile/recording_header.h"
#include "merge/catalogue_walk.h"
#include "merge/output_path.h"
#include "merge/pair_merge.h"
#include "merge/pair_preparation.h"

namespace memmerge {
namespace {

// What the run has done with the slave file at the current slave position.
struct SlaveUse {
  bool paired = false;
  // Starts true, so a slave counts as fully merged until one of its pairs fails; paired keeps a
  // slave that joined no pair from being deleted.
  bool all_merged = true;
};

class Run {
 public:
  Run(const MergeSettings& settings, const std::array<RunSide, 2>& sides, RunObserver& observer)
      : settings_(settings), sides_(sides), observer_(observer) {}

  RunSummary Walk() {
    const auto steps =
        WalkCatalogues(settings_.tolerance_seconds, sides_[kMasterSide].catalogue, sides_[kSlaveSide].catalogue);
    for (const WalkStep& step : steps) {
      // A LeaveSlave step skips the stop check below, so StopRequested is asked only after steps
      // of other kinds; after a stop, later LeaveSlave steps never run and delete nothing.
      if (step.kind == WalkStep::LeaveSlave) {
        LeaveSlave(step.slave);
        continue;
      }
      if (step.kind == WalkStep::Pair) ProcessPair(step.master, step.slave);
      if (observer_.StopRequested()) break;
    }
    // Masters that were neither merged nor failed, including any not reached after a stop. For
    // example, 5 masters with 3 merged and 1 failed give 1.
    summary_.without_partner =
        static_cast<int>(sides_[kMasterSide].catalogue.LastIndex + 1) - summary_.merged - summary_.failed;
    return summary_;
  }

 private:
  void ProcessPair(std::int64_t master, std::int64_t slave) {
    const PairFiles files = NamePair(settings_, sides_, master, slave);
    PairReport report{files.master_name, files.slave_name, files.output_path};
    observer_.PairSelected(report);

    if (const auto merged = Merge(files, report)) {
      report.aligned = merged->aligned;
      ++summary_.merged;
    } else {
      report.outcome = merged.error();
      ++summary_.failed;
    }
    observer_.PairFinished(report);

    // The failure stays in all_merged until LeaveSlave resets it, so one failed pair keeps the
    // slave from being deleted.
    slave_use_.paired = true;
    slave_use_.all_merged = slave_use_.all_merged && report.merged();
    // A master takes part in one pair here, so it is deleted as soon as that pair is merged.
    if (report.merged() && settings_.delete_sources) Delete(files.master_path);
  }

  Result<PairMerged> Merge(const PairFiles& files, PairReport& report) const {
    const auto pair = PreparePair(files, sides_);
    if (!pair) return pair.error();
    PairRequest request = pair->Request(settings_);
    const auto correction = PairCorrection(settings_, files.master_path, files.slave_path, pair->master_header,
                                           pair->slave_header, report.alignment);
    if (!correction) return correction.error();
    // The correction goes into the report as well as the request, so the report shows it even when
    // MergePair then fails.
    request.correction = *correction;
    report.correction = *correction;
    return MergePair(request);
  }

  // The slave file at this position is passed for good: delete it when asked and every
  // pair it took part in was merged.
  void LeaveSlave(std::int64_t slave) {
    if (settings_.delete_sources && slave_use_.paired && slave_use_.all_merged)
      Delete(RecordingPath(sides_[kSlaveSide], slave));
    // Resets the use for the next slave position.
    slave_use_ = SlaveUse{};
  }

  void Delete(const std::filesystem::path& path) { DeleteSource(path, observer_); }

  const MergeSettings& settings_;
  const std::array<RunSide, 2>& sides_;
  RunObserver& observer_;
  SlaveUse slave_use_;
  RunSummary summary_;
};

}  // namespace

void DeleteSource(const std::filesystem::path& path, RunObserver& observer) {
  // A failed removal is reported as a WriteFailed error to DeletionFailed, and SourceDeleted is
  // not called.
  if (const auto removed = platform::RemoveFile(path); !removed) {
    observer.DeletionFailed(path, MakeError(ErrorKind::WriteFailed,
                                            Msg(MessageId::CannotDelete, DisplayPath(path), removed.error().reason)));
    return;
  }
  observer.SourceDeleted(path);
}

RunSummary RunMerge(const MergeSettings& settings, const std::array<RunSide, 2>& sides, RunObserver& observer) {
  return Run(settings, sides, observer).Walk();
}

namespace {

// The label's position among the recording's active analog channels.
Result<int> ChannelPositionOf(const RecordingHeader& header, const std::string& label,
                              const std::filesystem::path& path) {
  std::string present;
  // Builds each label as "ch" plus the channel's Number; a label "ch3" that matches Channels[1]
  // gives position 1. present gathers every label for the error text.
  for (std::size_t c = 0; c < header.Channels.size(); ++c) {
    const std::string own = "ch" + NumberText(header.Channels[c].Number);
    if (own == label) return static_cast<int>(c);
    present += (present.empty() ? "" : ", ") + own;
  }
  return MakeError(ErrorKind::Invalid, Msg(MessageId::NoSuchChannel, DisplayPath(path), label, present));
}

}  // namespace

Result<std::optional<ReferenceChannels>> PairReference(const MergeSettings& settings,
                                                       const std::filesystem::path& master_path,
                                                       const std::filesystem::path& slave_path,
                                                       const RecordingHeader& master_header,
                                                       const RecordingHeader& slave_header) {
  std::optional<ReferenceChannels> reference = settings.align_on;
  // Labels take the place of align_on when both are set.
  if (settings.align_on_labels) {
    const auto master = ChannelPositionOf(master_header, settings.align_on_labels->master, master_path);
    if (!master) return master.error();
    const auto slave = ChannelPositionOf(slave_header, settings.align_on_labels->slave, slave_path);
    if (!slave) return slave.error();
    reference = ReferenceChannels{*master, *slave};
  }
  return reference;
}

Result<std::optional<TimeCorrection>> PairCorrection(const MergeSettings& settings,
                                                     const std::filesystem::path& master_path,
                                                     const std::filesystem::path& slave_path,
                                                     const RecordingHeader& master_header,
                                                     const RecordingHeader& slave_header,
                                                     std::optional<MeasuredAlignment>& alignment) {
  const auto reference = PairReference(settings, master_path, slave_path, master_header, slave_header);
  if (!reference) return reference.error();
  // Without reference channels, the settings' correction is returned as it is (possibly none), and
  // alignment is left untouched.
  if (!*reference) return settings.correction;
  auto measured = MeasureAlignment(master_path, slave_path, **reference);
  if (!measured) return measured.error();
  // alignment is written only once the measurement has succeeded.
  alignment = *measured;
  return std::optional<TimeCorrection>(measured->correction);
}

Message SummaryMessage(const RunSummary& summary) {
  return Msg(MessageId::RunSummary, summary.merged, summary.without_partner, summary.failed);
}

std::filesystem::path PairOutputPath(const MergeSettings& settings, const std::string& master_name) {
  return OutputPathFor(settings.output_prefix, master_name);
}

}  // namespace memmerge
