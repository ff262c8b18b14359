#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/result.h"
#include "merge/merge_run.h"
#include "merge/merge_settings.h"

namespace memmerge {

/// Slave directories one run takes at most: with the master's, 16 recorders, as many as
/// the channel slots of a merged recording.
inline constexpr int kMaxSlaveDirectories = 15;

/// What the walks of a master directory with each of several slave directories give for
/// one master file: its partner in each (catalogue index, -1 for none).
struct MasterSet {
  std::int64_t master = 0;
  std::vector<std::int64_t> slaves;  // per slave directory

  bool complete() const;  // a partner in every slave directory
  bool alone() const;     // a partner in none
};

/// A slave file the walk of its directory leaves for good before the master file
/// `before` is taken (the master catalogue's size when it is left at the end).
struct SlaveLeft {
  std::int64_t before = 0;
  std::size_t directory = 0;
  std::int64_t slave = 0;
};

/// The walk of a run with several slave directories: each slave directory is walked
/// with the master's by WalkCatalogues, as a run with that slave directory alone walks
/// it. Every master file in start-time order with its partners, and the slave files in
/// the order the walks leave them.
struct SetWalk {
  std::vector<MasterSet> masters;
  std::vector<SlaveLeft> left;  // by before, then directory, then the walk's order
};
SetWalk WalkSets(double tolerance_seconds, const RecordingCatalogue& master, const std::vector<RunSide>& slaves);

/// One named set of the run, before anything of it is read.
struct SetFiles {
  std::string master_name;
  std::vector<std::string> slave_names;
  std::filesystem::path master_path;
  std::vector<std::filesystem::path> slave_paths;
  std::filesystem::path output_path;  // PairOutputPath
};
SetFiles NameSet(const MergeSettings& settings, const RunSide& master, const std::vector<RunSide>& slaves,
                 const MasterSet& set);

/// The directories of the slaves in which the set has no partner.
std::vector<std::filesystem::path> DirectoriesWithoutPartner(const std::vector<RunSide>& slaves, const MasterSet& set);

/// Invalid when output names an existing file that is one of the recordings of the
/// master's or any slave's catalogue: a source not yet merged would be lost.
Status CheckOutputSparesSetRecordings(const std::filesystem::path& output, const RunSide& master,
                                      const std::vector<RunSide>& slaves);

/// RunMerge with several slave directories: every master file that has a partner in each
/// is merged with them all in one pass (MergeSet) into PREFIX + master name, as the chain
/// of pair merges in the order of the slave directories would write it; a master file
/// with a partner in some directories only is reported (MasterIncomplete) and not merged,
/// a master with none is without partner. A failed set is reported and the run goes on.
/// With deletion asked, a master is deleted right after its set and a slave when its
/// directory's walk leaves it, each only when every set it took part in was merged (a
/// slave that an incomplete master takes is kept, as that master is not merged).
/// Inverted channels of slave k are
/// SlaveInverted(settings, k).
RunSummary RunSetMerge(const MergeSettings& settings, const RunSide& master, const std::vector<RunSide>& slaves,
                       RunObserver& observer);

}  // namespace memmerge
