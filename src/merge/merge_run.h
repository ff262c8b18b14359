#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "catalogue/recording_catalogue.h"
#include "memfile/side_info.h"

namespace memmerge {

inline constexpr int kMasterSide = 0;
inline constexpr int kSlaveSide = 1;

/// What selecting a file into a side gave.
struct SideSelection {
  SideReadOutcome outcome = SideReadOutcome::CannotOpen;
  std::string message;  // names the file and the reason when not Read
};

/// One pair of a run, as it ended.
struct PairReport {
  std::string master_name;
  std::string slave_name;
  std::filesystem::path output_path;
  bool merged = false;
  bool aligned = false;  // taken sample for sample rather than resampled
  std::string reason;    // why the pair failed
};

struct RunSummary {
  int merged = 0;
  int without_partner = 0;
  int failed = 0;
};

/// The window (or a stand-in for it) as a run sees it. The run reads every setting at
/// the moment it needs it, as the window's own handlers do.
class MergeHost {
 public:
  virtual ~MergeHost() = default;

  virtual const RecordingCatalogue& Catalogue(int side) const = 0;
  /// The directory of the side's file list.
  virtual std::filesystem::path SideDirectory(int side) const = 0;
  /// Selects a file into the side as a click in its list would, so that the side's
  /// SideInfo describes that file afterwards (also when the name is unchanged).
  virtual SideSelection SelectIntoSide(int side, const std::string& name) = 0;
  virtual const SideInfo& Info(int side) const = 0;
  /// Allowed start-time difference in seconds, as typed (read at every comparison).
  virtual std::string AllowedDifferenceText() const = 0;
  virtual std::string OutputPrefix() const = 0;
  virtual bool DeleteSourcesChecked() const = 0;
  /// Invert box of a channel row: 0..15 master, 16..31 slave.
  virtual bool InvertChecked(int check2_index) const = 0;
  /// Lets the user interface run its pending events; called once after each master file.
  virtual void ProcessPendingEvents() = 0;
  /// Whether the program was asked to end while the events ran: the run then stops
  /// before the next master file, merging and deleting nothing more.
  virtual bool StopRequested() const { return false; }

  virtual void PairSelected(const std::string& /*master*/, const std::string& /*slave*/) {}
  virtual void PairFinished(const PairReport& /*report*/) {}
  virtual void SourceDeleted(const std::filesystem::path& /*path*/) {}
  virtual void DeletionFailed(const std::filesystem::path& /*path*/, const std::string& /*reason*/) {}
};

/// One press of the start button: walks both catalogues in start-time order, pairs
/// each master file with the current slave file when their start times differ by no
/// more than the allowed difference, and merges every pair all or nothing. A failed
/// pair is reported and the walk goes on. With deletion checked, a master is deleted
/// right after its pair and a slave when the walk leaves it, each only when every pair
/// it took part in was merged.
RunSummary RunMerge(MergeHost& host);

/// "pairs merged: 2, master files without partner: 1, pairs failed: 0".
std::string SummaryText(const RunSummary& summary);

}  // namespace memmerge
