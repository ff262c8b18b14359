#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "catalogue/recording_catalogue.h"
#include "memfile/recording_header.h"
#include "merge/merge_settings.h"

namespace memmerge {

/// One side of a run: its catalogue (sorted by start time) and the directory its files
/// lie in.
struct RunSide {
  RecordingCatalogue catalogue;
  std::filesystem::path directory;
};

/// One pair of a run: what it is, and once finished how it ended.
struct PairReport {
  std::string master_name;
  std::string slave_name;
  std::filesystem::path output_path;
  Status outcome;        // once finished: merged, or why the pair failed
  bool aligned = false;  // merged sample for sample rather than resampled
  // A set of a run with several slave directories: the partner of each directory in
  // order (slave_name is the first), and once merged whether each was aligned.
  std::vector<std::string> slave_names;
  std::vector<bool> slaves_aligned;
  // The slave's delay and drift the merge applied (given, or measured), and what the
  // reference channels said when they were measured.
  std::optional<TimeCorrection> correction;
  std::optional<MeasuredAlignment> alignment;
  // A set: each slave's delay and drift and measurement in order (the first is the
  // correction and alignment above).
  std::vector<std::optional<TimeCorrection>> slave_corrections;
  std::vector<std::optional<MeasuredAlignment>> slave_alignments;

  bool merged() const { return outcome.has_value(); }
};

struct RunSummary {
  int merged = 0;
  int without_partner = 0;
  int failed = 0;
};

/// What a front end hears of a run, in the order things happen. Every call returns
/// before the run goes on.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  /// A pair is about to be merged (names and output path set, its outcome not yet): a
  /// window shows the two files in its panels here.
  virtual void PairSelected(const PairReport& /*pair*/) {}
  virtual void PairFinished(const PairReport& /*report*/) {}
  /// A run with several slave directories: the master has a partner in some of them
  /// but not in these, so it is not merged.
  virtual void MasterIncomplete(const std::string& /*master_name*/,
                                const std::vector<std::filesystem::path>& /*directories*/) {}
  virtual void SourceDeleted(const std::filesystem::path& /*path*/) {}
  virtual void DeletionFailed(const std::filesystem::path& /*path*/, const Error& /*error*/) {}
  /// Asked once after each master file, paired or not: true ends the run there,
  /// merging and deleting nothing more. A window lets its pending events run here.
  virtual bool StopRequested() { return false; }
};

/// Deletes a source whose every pair or set is merged and tells the observer, which hears
/// of a failure to delete as a warning: the merged output is in place either way.
void DeleteSource(const std::filesystem::path& path, RunObserver& observer);

/// One press of the start button: walks both catalogues in start-time order (WalkCatalogues),
/// merges every pair all or nothing, a failed pair is reported and the walk goes on.
/// With align_on each pair's delay and drift are measured first (MeasurePairCorrection).
/// Each pair's headers are read from its files when it comes. With deletion asked, a
/// master is deleted right after its pair and a slave when the walk leaves it, each
/// only when every pair it took part in was merged.
RunSummary RunMerge(const MergeSettings& settings, const std::array<RunSide, 2>& sides, RunObserver& observer);

/// The reference channels of a pair by position: align_on, or align_on_labels found in
/// each recording's channels (failing, naming the file, for a label not among them), or
/// none.
Result<std::optional<ReferenceChannels>> PairReference(const MergeSettings& settings,
                                                       const std::filesystem::path& master_path,
                                                       const std::filesystem::path& slave_path,
                                                       const RecordingHeader& master_header,
                                                       const RecordingHeader& slave_header);

/// The settings' correction for a pair: the one given, or the one measured from the
/// pair's reference channels with align_on or align_on_labels (alignment then holds the
/// measurement), or none. Fails, naming the file and the reason, when a label is not
/// among the recording's channels or the measurement fails.
Result<std::optional<TimeCorrection>> PairCorrection(const MergeSettings& settings,
                                                     const std::filesystem::path& master_path,
                                                     const std::filesystem::path& slave_path,
                                                     const RecordingHeader& master_header,
                                                     const RecordingHeader& slave_header,
                                                     std::optional<MeasuredAlignment>& alignment);

/// "pairs merged: 2, master files without partner: 1, pairs failed: 0" in English; the
/// window's status words it in Japanese.
Message SummaryMessage(const RunSummary& summary);

/// The output of a pair when the settings are these: the prefix immediately followed by
/// the master file's name.
std::filesystem::path PairOutputPath(const MergeSettings& settings, const std::string& master_name);

}  // namespace memmerge
