#include "merge/run_preview.h"

#include <system_error>
#include <utility>

#include "base/file_io.h"
#include "base/output_file.h"
#include "memfile/recording_header.h"
#include "merge/catalogue_walk.h"
#include "merge/output_path.h"
#include "merge/pair_merge.h"
#include "merge/pair_preparation.h"

namespace memmerge {
namespace {

// The pair as the run would take it: named, prepared and checked as the run does (both
// headers, an output that would replace a source of the run, then every check of the
// merge before it reads a sample), so that it fails with the same error.
PlannedPair PlanPair(const MergeSettings& settings, const std::array<RunSide, 2>& sides, std::int64_t master,
                     std::int64_t slave) {
  PairFiles files = NamePair(settings, sides, master, slave);
  PlannedPair pair;
  pair.slave_name = files.slave_name;
  pair.output_path = files.output_path;
  pair.start_difference_seconds = sides[kSlaveSide].catalogue.StartTime[static_cast<std::size_t>(slave)] -
                                  sides[kMasterSide].catalogue.StartTime[static_cast<std::size_t>(master)];
  std::error_code error;
  pair.replaces_existing = std::filesystem::exists(pair.output_path, error);

  const auto prepared = PreparePair(std::move(files), sides);
  if (!prepared) {
    pair.outcome = prepared.error();
    return pair;
  }
  // A measurement reads the reference channels, all of them: the one part of the plan
  // that reads samples, asked for by the user, so that the figures can be seen first.
  const auto correction = PairCorrection(settings, prepared->files.master_path, prepared->files.slave_path,
                                         prepared->master_header, prepared->slave_header, pair.alignment);
  if (!correction) {
    pair.outcome = correction.error();
    return pair;
  }
  pair.correction = *correction;
  PairRequest request = prepared->Request(settings);
  request.correction = *correction;
  const auto aligned = CheckPair(request);
  if (!aligned) {
    pair.outcome = aligned.error();
    return pair;
  }
  pair.aligned = *aligned;
  // The run meets its output only after the data is computed, so a fault of the data
  // would be named first; the plan cannot see those, and names the output's.
  if (auto target = StagedOutputFile::CheckTarget(pair.output_path); !target) pair.outcome = target.error();
  return pair;
}

}  // namespace

int RunPreview::planned() const {
  int count = 0;
  for (const PlannedMaster& master : masters) count += master.pair ? 1 : 0;
  return count;
}

int RunPreview::would_fail() const {
  int count = 0;
  for (const PlannedMaster& master : masters) count += master.pair && !master.pair->outcome ? 1 : 0;
  return count;
}

int RunPreview::without_partner() const { return static_cast<int>(masters.size()) - planned(); }

RunPreview PreviewRun(const MergeSettings& settings, const std::array<RunSide, 2>& sides) {
  const RecordingCatalogue& masters = sides[kMasterSide].catalogue;
  const RecordingCatalogue& slaves = sides[kSlaveSide].catalogue;
  RunPreview preview;
  for (const std::string& name : masters.FileName) preview.masters.push_back({name, std::nullopt});
  std::vector<int> takers(slaves.FileName.size(), 0);
  for (const WalkStep& step : WalkCatalogues(settings.tolerance_seconds, masters, slaves)) {
    if (step.kind != WalkStep::Pair) continue;
    preview.masters[static_cast<std::size_t>(step.master)].pair = PlanPair(settings, sides, step.master, step.slave);
    ++takers[static_cast<std::size_t>(step.slave)];
  }
  for (std::size_t s = 0; s < takers.size(); ++s) {
    if (takers[s] == 0) preview.slaves_untaken.push_back(slaves.FileName[s]);
    if (takers[s] > 1) preview.slaves_shared.push_back({slaves.FileName[s], takers[s]});
  }
  return preview;
}

}  // namespace memmerge
