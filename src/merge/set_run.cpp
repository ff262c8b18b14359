/*
 * Runs a merge with several slave directories. WalkSets pairs each master file with at most one
 * slave per directory by walking every slave directory against the master on its own. It also
 * gathers the slave files each walk leaves for good, sorted by the master before which they are
 * left. SetRun then goes through the masters in order: before each one it releases the slaves left
 * by then, and it merges complete sets with MergeSet while reporting incomplete ones. Per
 * directory it keeps the slave file of the last set, so that a slave is deleted only when every
 * set it took part in was merged.
 */
#include "merge/set_run.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "base/file_io.h"
#include "base/platform/platform.h"
#include "memfile/recording_header.h"
#include "merge/catalogue_walk.h"
#include "merge/pair_preparation.h"
#include "merge/set_correction.h"
#include "merge/set_merge.h"

namespace memmerge {

bool MasterSet::complete() const {
  // With no slave directories both complete() and alone() are true; Walk tests complete() first.
  return std::none_of(slaves.begin(), slaves.end(), [](std::int64_t s) { return s < 0; });
}

bool MasterSet::alone() const {
  return std::all_of(slaves.begin(), slaves.end(), [](std::int64_t s) { return s < 0; });
}

SetWalk WalkSets(double tolerance_seconds, const RecordingCatalogue& master, const std::vector<RunSide>& slaves) {
  SetWalk walk;
  const std::int64_t masters = master.LastIndex + 1;
  // Every master gets an entry, with -1 (no partner) in each directory until a Pair step fills it.
  for (std::int64_t m = 0; m < masters; ++m) walk.masters.push_back({m, std::vector<std::int64_t>(slaves.size(), -1)});
  for (std::size_t d = 0; d < slaves.size(); ++d) {
    std::vector<std::int64_t> pending;
    for (const WalkStep& step : WalkCatalogues(tolerance_seconds, master, slaves[d].catalogue)) {
      if (step.kind == WalkStep::LeaveSlave) {
        // Slaves left are held until the next step that names a master; that master is the one
        // before which they are left.
        pending.push_back(step.slave);
        continue;
      }
      for (std::int64_t slave : pending) walk.left.push_back({step.master, d, slave});
      pending.clear();
      // Only Pair steps record a partner; the master of any other step keeps -1 for this
      // directory.
      if (step.kind == WalkStep::Pair) walk.masters[static_cast<std::size_t>(step.master)].slaves[d] = step.slave;
    }
    // Left once the master files ran out, or the slaves did.
    for (std::int64_t slave : pending) walk.left.push_back({masters, d, slave});
  }
  // The sort is stable, so within one master and directory the walk's order is kept. For example,
  // (before 3, dir 1), (before 2, dir 0), (before 3, dir 0) become (2,0), (3,0), (3,1).
  std::stable_sort(walk.left.begin(), walk.left.end(), [](const SlaveLeft& a, const SlaveLeft& b) {
    return a.before != b.before ? a.before < b.before : a.directory < b.directory;
  });
  return walk;
}

SetFiles NameSet(const MergeSettings& settings, const RunSide& master, const std::vector<RunSide>& slaves,
                 const MasterSet& set) {
  SetFiles files;
  // Indexes set.slaves[d] directly, so the set must be complete.
  files.master_name = master.catalogue.FileName[static_cast<std::size_t>(set.master)];
  files.master_path = RecordingPath(master, set.master);
  for (std::size_t d = 0; d < slaves.size(); ++d) {
    files.slave_names.push_back(slaves[d].catalogue.FileName[static_cast<std::size_t>(set.slaves[d])]);
    files.slave_paths.push_back(RecordingPath(slaves[d], set.slaves[d]));
  }
  files.output_path = PairOutputPath(settings, files.master_name);
  return files;
}

std::vector<std::filesystem::path> DirectoriesWithoutPartner(const std::vector<RunSide>& slaves, const MasterSet& set) {
  std::vector<std::filesystem::path> directories;
  for (std::size_t d = 0; d < slaves.size(); ++d) {
    if (set.slaves[d] < 0) directories.push_back(slaves[d].directory);
  }
  return directories;
}

Status CheckOutputSparesSetRecordings(const std::filesystem::path& output, const RunSide& master,
                                      const std::vector<RunSide>& slaves) {
  // The master's side is checked first with the flag true, then each slave's with false; the first
  // failure is returned.
  if (auto spared = CheckOutputSparesSide(output, master, true); !spared) return spared;
  for (const RunSide& slave : slaves) {
    if (auto spared = CheckOutputSparesSide(output, slave, false); !spared) return spared;
  }
  return {};
}

namespace {

class SetRun {
 public:
  SetRun(const MergeSettings& settings, const RunSide& master, const std::vector<RunSide>& slaves,
         RunObserver& observer)
      : settings_(settings), master_(master), slaves_(slaves), observer_(observer), uses_(slaves.size()) {}

  RunSummary Walk() {
    const SetWalk walk = WalkSets(settings_.tolerance_seconds, master_.catalogue, slaves_);
    std::size_t left = 0;
    // The cursor persists across calls. Because left is sorted by before, each slave is left
    // exactly once, before the master of that index is processed.
    const auto leave_before = [&](std::int64_t master) {
      for (; left < walk.left.size() && walk.left[left].before <= master; ++left) Leave(walk.left[left]);
    };
    bool stopped = false;
    for (const MasterSet& set : walk.masters) {
      leave_before(set.master);
      if (set.complete()) {
        ProcessSet(set);
      } else if (!set.alone()) {
        KeepPartners(set);
        observer_.MasterIncomplete(master_.catalogue.FileName[static_cast<std::size_t>(set.master)],
                                   DirectoriesWithoutPartner(slaves_, set));
      }
      // The stop is honoured after the current master. The trailing leave below is then skipped,
      // so no remaining slave is deleted.
      if (observer_.StopRequested()) {
        stopped = true;
        break;
      }
    }
    // The master count reaches every remaining entry, including those left at the end with before
    // equal to that count.
    if (!stopped) leave_before(static_cast<std::int64_t>(walk.masters.size()));
    // Counts masters neither merged nor failed, that is incomplete and alone ones: with 10
    // masters, 6 merged and 1 failed, this gives 3.
    summary_.without_partner = static_cast<int>(master_.catalogue.LastIndex + 1) - summary_.merged - summary_.failed;
    return summary_;
  }

 private:
  // What the run has done with a slave file of a directory.
  struct SlaveUse {
    // -1 means no slave file is tracked for the directory.
    std::int64_t slave = -1;
    bool paired = false;
    bool all_merged = true;
  };

  void ProcessSet(const MasterSet& set) {
    const SetFiles files = NameSet(settings_, master_, slaves_, set);
    // The report carries the first slave as its slave name; the whole list goes into slave_names.
    PairReport report{files.master_name, files.slave_names.front(), files.output_path};
    report.slave_names = files.slave_names;
    observer_.PairSelected(report);

    if (const auto merged = Merge(files, report)) {
      report.slaves_aligned = merged->aligned;
      // The set is reported aligned only when every slave was taken sample for sample.
      report.aligned = std::all_of(merged->aligned.begin(), merged->aligned.end(), [](bool a) { return a; });
      ++summary_.merged;
    } else {
      report.outcome = merged.error();
      ++summary_.failed;
    }
    observer_.PairFinished(report);

    for (std::size_t d = 0; d < slaves_.size(); ++d) {
      SlaveUse& use = uses_[d];
      // A different slave file starts a fresh record. A slave shared by consecutive sets keeps its
      // record, so one failed set among them clears all_merged.
      if (use.slave != set.slaves[d]) use = SlaveUse{set.slaves[d]};
      use.paired = true;
      use.all_merged = use.all_merged && report.merged();
    }
    // The master is deleted right away: each master file belongs to one set only.
    if (report.merged() && settings_.delete_sources) Delete(files.master_path);
  }

  // A master without a complete set is not merged: the partners it has keep their files
  // (the user may add the missing recording and run again).
  void KeepPartners(const MasterSet& set) {
    for (std::size_t d = 0; d < slaves_.size(); ++d) {
      if (set.slaves[d] < 0) continue;
      SlaveUse& use = uses_[d];
      if (use.slave != set.slaves[d]) use = SlaveUse{set.slaves[d]};
      // Clearing all_merged stops Leave from ever deleting this slave, even when complete sets
      // that took it were merged.
      use.all_merged = false;
    }
  }

  Result<SetMerged> Merge(const SetFiles& files, PairReport& report) const {
    // Every failure before MergeSet returns at once, before any output is written.
    auto master_header = ReadRecordingHeader(files.master_path);
    if (!master_header) return master_header.error();
    std::vector<RecordingHeader> slave_headers;
    for (const auto& path : files.slave_paths) {
      auto header = ReadRecordingHeader(path);
      if (!header) return header.error();
      slave_headers.push_back(std::move(*header));
    }
    if (auto clash = CheckOutputSparesSetRecordings(files.output_path, master_, slaves_); !clash) return clash.error();
    std::vector<ChannelSet> inverted;
    for (std::size_t d = 0; d < slaves_.size(); ++d) inverted.push_back(SlaveInverted(settings_, d));
    auto corrections =
        SetSlaveCorrections(settings_, files.master_path, files.slave_paths, *master_header, slave_headers);
    if (!corrections) return corrections.error();
    // The single-slave fields mirror the first slave. Everything is copied before the corrections
    // are moved into the request.
    report.correction = corrections->corrections.front();
    report.alignment = corrections->alignments.front();
    report.slave_corrections = corrections->corrections;
    report.slave_alignments = corrections->alignments;
    const SetRequest request{files.master_path,   files.slave_paths,    files.output_path,
                             *master_header,      slave_headers,        settings_.inverted[kMasterSide],
                             std::move(inverted), settings_.resampling, std::move(corrections->corrections)};
    return MergeSet(request);
  }

  // The slave file is passed for good: delete it when asked and every set it took part
  // in was merged.
  void Leave(const SlaveLeft& left) {
    SlaveUse& use = uses_[left.directory];
    // Only the tracked file of the directory can be deleted. It must have been taken by a complete
    // set (paired) and every such set must have merged.
    const bool used = use.slave == left.slave;
    if (settings_.delete_sources && used && use.paired && use.all_merged)
      Delete(RecordingPath(slaves_[left.directory], left.slave));
    // The record is reset so that the directory's next slave file starts clean.
    if (used) use = SlaveUse{};
  }

  void Delete(const std::filesystem::path& path) { DeleteSource(path, observer_); }

  const MergeSettings& settings_;
  const RunSide& master_;
  const std::vector<RunSide>& slaves_;
  RunObserver& observer_;
  std::vector<SlaveUse> uses_;  // per slave directory: the slave file of its last set
  RunSummary summary_;
};

}  // namespace

RunSummary RunSetMerge(const MergeSettings& settings, const RunSide& master, const std::vector<RunSide>& slaves,
                       RunObserver& observer) {
  return SetRun(settings, master, slaves, observer).Walk();
}

}  // namespace memmerge
