#include "merge/run_preview.h"

#include <system_error>
#include <utility>

#include "base/file_io.h"
#include "base/output_file.h"
#include "memfile/recording_header.h"
#include "merge/output_path.h"
#include "merge/pair_merge.h"
#include "merge/run_plan.h"

namespace memmerge {
namespace {

// The pair as the run would take it: the same reads and checks in the same order (both
// headers, an output that would replace a source of the run, then every check of the
// merge before it reads a sample), so that it fails with the same error.
PlannedPair PlanPair(const MergeSettings& settings, const std::array<RunSide, 2>& sides, std::int64_t master,
                     std::int64_t slave) {
  const RecordingCatalogue& masters = sides[kMasterSide].catalogue;
  const RecordingCatalogue& slaves = sides[kSlaveSide].catalogue;
  PlannedPair pair;
  pair.slave_name = slaves.FileName[slave];
  pair.output_path = PairOutputPath(settings, masters.FileName[master]);
  pair.start_difference_seconds = slaves.StartTime[slave] - masters.StartTime[master];
  std::error_code error;
  pair.replaces_existing = std::filesystem::exists(pair.output_path, error);

  const auto master_path = SourcePath(sides[kMasterSide].directory, masters.FileName[master]);
  const auto slave_path = SourcePath(sides[kSlaveSide].directory, pair.slave_name);
  const auto master_header = ReadRecordingHeader(master_path);
  if (!master_header) {
    pair.failure = master_header.error();
    return pair;
  }
  const auto slave_header = ReadRecordingHeader(slave_path);
  if (!slave_header) {
    pair.failure = slave_header.error();
    return pair;
  }
  if (auto clash = OutputOverwritesRecording(pair.output_path, sides)) {
    pair.failure = std::move(*clash);
    return pair;
  }
  const PairRequest request{master_path,
                            slave_path,
                            pair.output_path,
                            *master_header,
                            *slave_header,
                            settings.inverted[kMasterSide],
                            settings.inverted[kSlaveSide]};
  const auto aligned = CheckPair(request);
  if (!aligned) {
    pair.failure = aligned.error();
    return pair;
  }
  pair.aligned = *aligned;
  // The run meets its output only after the data is computed, so a fault of the data
  // would be named first; the plan cannot see those, and names the output's.
  if (auto target = StagedOutputFile::CheckTarget(pair.output_path); !target) pair.failure = target.error();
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
  for (const PlannedMaster& master : masters) count += master.pair && master.pair->failure ? 1 : 0;
  return count;
}

int RunPreview::without_partner() const { return static_cast<int>(masters.size()) - planned(); }

RunPreview PreviewRun(const MergeSettings& settings, const std::array<RunSide, 2>& sides) {
  const RecordingCatalogue& masters = sides[kMasterSide].catalogue;
  const RecordingCatalogue& slaves = sides[kSlaveSide].catalogue;
  RunPreview preview;
  for (const std::string& name : masters.FileName) preview.masters.push_back({name, std::nullopt});
  std::vector<int> takers(slaves.FileName.size(), 0);
  for (const RunStep& step : PlanRun(settings.tolerance_seconds, masters, slaves)) {
    if (step.kind != RunStep::Pair) continue;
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
