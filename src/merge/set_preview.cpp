/*
 * Builds a preview of a merge with several slave directories without reading a sample or writing a
 * byte. It walks the catalogues with WalkSets as the run does. Each master with a partner in every
 * slave directory is planned: the set is named, its headers are read, the output is checked
 * against the recordings, the slave corrections are computed and CheckSet runs. Other masters
 * record the slave directories that lack a partner. Afterwards it counts, per slave directory, how
 * many complete sets take each slave file, and lists the files taken by none or by several.
 */
#include "merge/set_preview.h"

#include <system_error>
#include <utility>

#include "base/output_file.h"
#include "memfile/recording_header.h"
#include "merge/set_correction.h"
#include "merge/set_merge.h"
#include "merge/set_run.h"

namespace memmerge {
namespace {

// The set as the run takes it: named, its headers read, its output checked against the
// recordings, then every check of the merge before it reads a sample.
PlannedSet PlanSet(const MergeSettings& settings, const RunSide& master, const std::vector<RunSide>& slaves,
                   const MasterSet& set) {
  // NameSet indexes set.slaves[d] directly, so PlanSet is only called for complete sets, where
  // every index is zero or more.
  const SetFiles files = NameSet(settings, master, slaves, set);
  PlannedSet plan;
  plan.slave_names = files.slave_names;
  plan.output_path = files.output_path;
  const TimeStamp master_start = master.catalogue.StartTime[static_cast<std::size_t>(set.master)];
  for (std::size_t d = 0; d < slaves.size(); ++d) {
    // A slave that started 3 s after the master gives 3 here. These are filled before any check,
    // so even a failed plan shows them.
    plan.start_difference_seconds.push_back(slaves[d].catalogue.StartTime[static_cast<std::size_t>(set.slaves[d])] -
                                            master_start);
  }
  std::error_code error;
  // The error_code overload does not throw; if the file's existence cannot be determined it yields
  // false and the plan claims no replacement.
  plan.replaces_existing = std::filesystem::exists(plan.output_path, error);

  // Stores the first error as the outcome and returns the plan as far as it got, so names, output
  // and start differences are always present, corrections only when their step was reached.
  const auto fail = [&plan](const Error& reason) {
    plan.outcome = reason;
    return plan;
  };
  // The checks run in the order SetRun::Merge runs them, so the preview names the same first error
  // the run would meet.
  auto master_header = ReadRecordingHeader(files.master_path);
  if (!master_header) return fail(master_header.error());
  std::vector<RecordingHeader> slave_headers;
  for (const auto& path : files.slave_paths) {
    auto header = ReadRecordingHeader(path);
    if (!header) return fail(header.error());
    slave_headers.push_back(std::move(*header));
  }
  if (auto clash = CheckOutputSparesSetRecordings(files.output_path, master, slaves); !clash) {
    return fail(clash.error());
  }
  std::vector<ChannelSet> inverted;
  for (std::size_t d = 0; d < slaves.size(); ++d) inverted.push_back(SlaveInverted(settings, d));
  auto corrections = SetSlaveCorrections(settings, files.master_path, files.slave_paths, *master_header, slave_headers);
  if (!corrections) return fail(corrections.error());
  // The corrections are copied into the plan here because the request below moves them away.
  plan.corrections = corrections->corrections;
  plan.alignments = corrections->alignments;
  const SetRequest request{files.master_path,   files.slave_paths,   files.output_path,
                           *master_header,      slave_headers,       settings.inverted[kMasterSide],
                           std::move(inverted), settings.resampling, std::move(corrections->corrections)};
  const auto aligned = CheckSet(request);
  if (!aligned) return fail(aligned.error());
  plan.aligned = *aligned;
  // The run meets its output only after the data is computed: a fault of the data would
  // be named first; the plan cannot see those, and names the output's.
  if (auto target = StagedOutputFile::CheckTarget(plan.output_path); !target) plan.outcome = target.error();
  return plan;
}

}  // namespace

int SetRunPreview::planned() const {
  int count = 0;
  // Counts only masters whose set was planned, failing or not.
  for (const PlannedSetMaster& master : masters) count += master.set ? 1 : 0;
  return count;
}

int SetRunPreview::would_fail() const {
  int count = 0;
  // An outcome that converts to false holds the error the run would report.
  for (const PlannedSetMaster& master : masters) count += master.set && !master.set->outcome ? 1 : 0;
  return count;
}

int SetRunPreview::incomplete() const {
  int count = 0;
  for (const PlannedSetMaster& master : masters) {
    // A master lacking a partner in only some directories is incomplete. One lacking all of them
    // has as many entries as there are directories and counts as alone: with 3 directories, 1
    // missing is incomplete and 3 missing is alone.
    count += !master.set && master.incomplete.size() < slave_directories ? 1 : 0;
  }
  return count;
}

// Every master without a planned set, so incomplete and alone masters are both included.
int SetRunPreview::without_partner() const { return static_cast<int>(masters.size()) - planned(); }

SetRunPreview PreviewSetRun(const MergeSettings& settings, const RunSide& master, const std::vector<RunSide>& slaves) {
  SetRunPreview preview;
  preview.slave_directories = slaves.size();
  std::vector<std::vector<int>> takers;
  // takers[d][s] counts the complete sets that take slave file s of directory d, starting at zero
  // for every catalogue entry.
  for (const RunSide& slave : slaves) takers.emplace_back(slave.catalogue.FileName.size(), 0);
  for (const MasterSet& set : WalkSets(settings.tolerance_seconds, master.catalogue, slaves).masters) {
    PlannedSetMaster planned{master.catalogue.FileName[static_cast<std::size_t>(set.master)], std::nullopt, {}};
    if (set.complete()) {
      planned.set = PlanSet(settings, master, slaves, set);
      // Only complete sets count, so a slave taken only by an incomplete master is listed as
      // untaken.
      for (std::size_t d = 0; d < slaves.size(); ++d) ++takers[d][static_cast<std::size_t>(set.slaves[d])];
    } else {
      planned.incomplete = DirectoriesWithoutPartner(slaves, set);
    }
    preview.masters.push_back(std::move(planned));
  }
  for (std::size_t d = 0; d < slaves.size(); ++d) {
    for (std::size_t s = 0; s < takers[d].size(); ++s) {
      // One slave file can land in neither list (taken once) or in exactly one of them.
      const PlannedSlave slave{slaves[d].directory, slaves[d].catalogue.FileName[s], takers[d][s]};
      if (takers[d][s] == 0) preview.slaves_untaken.push_back(slave);
      if (takers[d][s] > 1) preview.slaves_shared.push_back(slave);
    }
  }
  return preview;
}

}  // namespace memmerge
