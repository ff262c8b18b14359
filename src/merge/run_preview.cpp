#include "merge/run_preview.h"

#include <map>
#include <system_error>

#include "memfile/file_io.h"
#include "memfile/recording_header.h"
#include "memfile/shown_values.h"
#include "merge/output_path.h"
#include "merge/pair_values.h"
#include "merge/run_plan.h"

namespace memmerge {
namespace {

// The pre-trigger of one side of a pair, or why the pair would fail.
Result<std::int32_t> PretriggerOf(const std::filesystem::path& path, Result<RecordingHeader>& header) {
  if (!header) return header.error();
  return PretriggerSamplesOf(*header, DisplayPath(path));
}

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
  auto master_header = ReadRecordingHeader(master_path);
  auto slave_header = ReadRecordingHeader(slave_path);
  const auto master_pretrigger = PretriggerOf(master_path, master_header);
  if (!master_pretrigger) {
    pair.failure = master_pretrigger.error();
    return pair;
  }
  const auto slave_pretrigger = PretriggerOf(slave_path, slave_header);
  if (!slave_pretrigger) {
    pair.failure = slave_pretrigger.error();
    return pair;
  }
  pair.failure = OutputOverwritesRecording(pair.output_path, sides);
  // As the data merge decides it: the same rate text and the same pre-trigger samples.
  pair.aligned = SameSamplingRateShown(*master_header, *slave_header) && *master_pretrigger == *slave_pretrigger;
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
