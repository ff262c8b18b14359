/*
 * Names the pairs of a run and reads them before merging. NamePair turns two catalogue indexes
 * into bare names, source paths and the output path. PreparePair reads both headers and then
 * refuses an output that would replace a catalogued recording of either side.
 * PreparedPair::Request hands the result to MergePair or CheckPair.
 */
#include "merge/pair_preparation.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "base/file_io.h"
#include "base/platform/platform.h"

namespace memmerge {

std::filesystem::path RecordingPath(const RunSide& side, std::int64_t index) {
  // The index is cast without a range check, so it must lie within the side's FileName list.
  return platform::PathInDirectory(side.directory, side.catalogue.FileName[static_cast<std::size_t>(index)]);
}

PairFiles NamePair(const MergeSettings& settings, const std::array<RunSide, 2>& sides, std::int64_t master,
                   std::int64_t slave) {
  PairFiles files;
  files.master_name = sides[kMasterSide].catalogue.FileName[static_cast<std::size_t>(master)];
  files.slave_name = sides[kSlaveSide].catalogue.FileName[static_cast<std::size_t>(slave)];
  files.master_path = RecordingPath(sides[kMasterSide], master);
  files.slave_path = RecordingPath(sides[kSlaveSide], slave);
  // The output depends only on the master's name, so two pairs with the same master name get the
  // same output path.
  files.output_path = PairOutputPath(settings, files.master_name);
  return files;
}

// The request holds references to this pair's headers, so it must not outlive this PreparedPair.
PairRequest PreparedPair::Request(const MergeSettings& settings) const {
  return {files.master_path,
          files.slave_path,
          files.output_path,
          master_header,
          slave_header,
          settings.inverted[kMasterSide],
          settings.inverted[kSlaveSide],
          settings.resampling,
          settings.correction};
}

Result<PreparedPair> PreparePair(PairFiles files, const std::array<RunSide, 2>& sides) {
  auto master_header = ReadRecordingHeader(files.master_path);
  if (!master_header) return master_header.error();
  auto slave_header = ReadRecordingHeader(files.slave_path);
  if (!slave_header) return slave_header.error();
  // The output is checked after both headers, so a header that cannot be read is the error the
  // pair reports.
  if (auto clash = CheckOutputSparesRecordings(files.output_path, sides); !clash) return clash.error();
  return PreparedPair{std::move(files), std::move(*master_header), std::move(*slave_header)};
}

// An output must never replace one of the recordings the run reads: a source not yet
// merged would be lost.
Status CheckOutputSparesRecordings(const std::filesystem::path& output, const std::array<RunSide, 2>& sides) {
  for (int side : {kMasterSide, kSlaveSide}) {
    if (auto spared = CheckOutputSparesSide(output, sides[side], side == kMasterSide); !spared) return spared;
  }
  return {};
}

Status CheckOutputSparesSide(const std::filesystem::path& output, const RunSide& side, bool master) {
  std::error_code error;
  // An output that does not exist yet replaces nothing; an error from exists gives false here and
  // passes as well.
  if (!std::filesystem::exists(output, error)) return {};
  // The directory first: outputs rarely go into a source directory, and a run of ten
  // thousand pairs whose outputs exist would otherwise search the names every time.
  const auto parent = output.has_parent_path() ? output.parent_path() : std::filesystem::path(".");
  // A parent that cannot be compared with the side's directory counts as another directory.
  if (!std::filesystem::equivalent(parent, side.directory, error)) return {};
  const auto name = platform::Utf8Of(output.filename());
  const auto& names = side.catalogue.FileName;
  // The name must match a catalogue entry exactly as UTF-8 text, byte for byte.
  if (std::find(names.begin(), names.end(), name) == names.end()) return {};
  return MakeError(ErrorKind::Invalid,
                   Msg(master ? MessageId::OutputOverwritesMasterRecording : MessageId::OutputOverwritesSlaveRecording,
                       DisplayPath(output)));
}

}  // namespace memmerge
