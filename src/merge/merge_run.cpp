#include "merge/merge_run.h"

#include <cstdlib>
#include <set>
#include <system_error>

#include "memfile/file_io.h"
#include "memfile/number_text.h"
#include "memfile/platform/platform.h"
#include "merge/output_path.h"
#include "merge/pair_merge.h"

namespace memmerge {
namespace {

// What the run has done with the slave file at the current slave position.
struct SlaveUse {
  bool paired = false;
  bool all_merged = true;
  bool deletion_asked = true;  // deletion was checked at every one of its pairs
};

class Run {
 public:
  explicit Run(MergeHost& host) : host_(host) {
    // The run walks copies, so nothing that happens between pairs can move the ground
    // under it.
    for (int side : {kMasterSide, kSlaveSide}) {
      catalogue_[side] = host.Catalogue(side);
      directory_[side] = host.SideDirectory(side);
      names_[side] = std::set<std::string>(catalogue_[side].FileName.begin(), catalogue_[side].FileName.end());
    }
  }

  RunSummary Walk() {
    const std::int64_t last_master = catalogue_[kMasterSide].LastIndex;
    const std::int64_t last_slave = catalogue_[kSlaveSide].LastIndex;
    std::int64_t master = 0;
    std::int64_t slave = 0;
    bool slave_ran_out = false;
    bool stopped = false;
    while (master <= last_master && last_slave >= 0) {
      for (;;) {
        const double allowed = LenientNumberParse(host_.AllowedDifferenceText());
        const TimeStamp master_start = catalogue_[kMasterSide].StartTime[master];
        const TimeStamp slave_start = catalogue_[kSlaveSide].StartTime[slave];
        const auto difference = static_cast<double>(std::llabs(master_start - slave_start));
        if (difference <= allowed) {
          ProcessPair(master, slave);
          break;
        }
        if (master_start <= slave_start) break;  // the master file has no partner
        LeaveSlave(slave);
        if (++slave > last_slave) {
          slave_ran_out = true;
          break;
        }
      }
      if (slave_ran_out) break;
      host_.ProcessPendingEvents();
      if (host_.StopRequested()) {
        stopped = true;
        break;
      }
      ++master;
    }
    if (!slave_ran_out && !stopped && last_slave >= 0) LeaveSlave(slave);
    summary_.without_partner =
        static_cast<int>(catalogue_[kMasterSide].LastIndex + 1) - summary_.merged - summary_.failed;
    return summary_;
  }

 private:
  void ProcessPair(std::int64_t master, std::int64_t slave) {
    PairReport report;
    report.master_name = catalogue_[kMasterSide].FileName[master];
    report.slave_name = catalogue_[kSlaveSide].FileName[slave];
    report.output_path = OutputPathFor(host_.OutputPrefix(), report.master_name);
    const auto master_path = SourcePath(directory_[kMasterSide], report.master_name);
    const auto slave_path = SourcePath(directory_[kSlaveSide], report.slave_name);

    const SideSelection master_selection = host_.SelectIntoSide(kMasterSide, report.master_name);
    const SideSelection slave_selection = host_.SelectIntoSide(kSlaveSide, report.slave_name);
    host_.PairSelected(report.master_name, report.slave_name);

    if (master_selection.outcome != SideReadOutcome::Read) {
      report.reason = master_selection.message;
    } else if (slave_selection.outcome != SideReadOutcome::Read) {
      report.reason = slave_selection.message;
    } else if (const std::string clash = OverwrittenRecording(report.output_path); !clash.empty()) {
      report.reason = clash;
    } else {
      const PairRequest request{master_path,
                                slave_path,
                                report.output_path,
                                host_.Info(kMasterSide),
                                host_.Info(kSlaveSide),
                                [this](int index) { return host_.InvertChecked(index); }};
      const auto merged = MergePair(request);
      if (merged) {
        report.merged = true;
        report.aligned = merged->aligned;
      } else {
        report.reason = EnglishText(merged.error());
      }
    }

    if (report.merged) {
      ++summary_.merged;
    } else {
      ++summary_.failed;
    }
    host_.PairFinished(report);

    const bool delete_sources = host_.DeleteSourcesChecked();
    slave_use_.paired = true;
    slave_use_.all_merged = slave_use_.all_merged && report.merged;
    slave_use_.deletion_asked = slave_use_.deletion_asked && delete_sources;
    if (report.merged && delete_sources) Delete(master_path);
  }

  // The slave file at this position is passed for good: delete it when asked at every
  // pair it took part in and all of them were merged.
  void LeaveSlave(std::int64_t slave) {
    if (slave_use_.paired && slave_use_.all_merged && slave_use_.deletion_asked) {
      Delete(SourcePath(directory_[kSlaveSide], catalogue_[kSlaveSide].FileName[slave]));
    }
    slave_use_ = SlaveUse{};
  }

  void Delete(const std::filesystem::path& path) {
    if (const auto removed = platform::RemoveFile(path); !removed) {
      host_.DeletionFailed(path, English(removed.error().reason));
      return;
    }
    host_.SourceDeleted(path);
  }

  // An output must never replace one of the recordings the run reads: a source not yet
  // merged would be lost.
  std::string OverwrittenRecording(const std::filesystem::path& output) const {
    std::error_code error;
    if (!std::filesystem::exists(output, error)) return {};
    const auto name = output.filename().string();
    static const char* const kSideNames[] = {"master", "slave"};
    for (int side : {kMasterSide, kSlaveSide}) {
      const auto parent = output.has_parent_path() ? output.parent_path() : std::filesystem::path(".");
      if (names_[side].count(name) != 0 && std::filesystem::equivalent(parent, directory_[side], error)) {
        return DisplayPath(output) + ": output would overwrite a recording of the " + kSideNames[side] +
               " directory";
      }
    }
    return {};
  }

  MergeHost& host_;
  RecordingCatalogue catalogue_[2];
  std::filesystem::path directory_[2];
  std::set<std::string> names_[2];
  SlaveUse slave_use_;
  RunSummary summary_;
};

}  // namespace

RunSummary RunMerge(MergeHost& host) { return Run(host).Walk(); }

std::string SummaryText(const RunSummary& summary) {
  return "pairs merged: " + std::to_string(summary.merged) +
         ", master files without partner: " + std::to_string(summary.without_partner) +
         ", pairs failed: " + std::to_string(summary.failed);
}

}  // namespace memmerge
