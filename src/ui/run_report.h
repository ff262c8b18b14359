#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/message.h"
#include "base/result.h"
#include "catalogue/catalogue_build.h"
#include "merge/merge_run.h"

namespace memmerge::ui {

/// What a line of a run's report is about.
enum class RunReportKind {
  FileNotRead,       // a file of a side's folder that the catalogue could not stamp
  PairFailed,        // a pair (or set) that wrote nothing
  SourceNotDeleted,  // a source whose output is complete but that stayed
  PairAligned,       // a merged pair placed by its measured delay and drift, with the figures
};

/// One event of a run, with its reason, as one line of the report.
struct RunReportLine {
  RunReportKind kind;
  Message text;
};

/// Everything a run met that the user must hear of (and each measured placement), one
/// line per event in the order they happened, collected from the catalogues the run
/// started from and from the run's observer events. Each front end shows it whole: the status line has room for a sum.
class RunReport {
 public:
  /// The files of a side's folder that were not read, each naming the file and why.
  void AddUnreadFiles(const std::vector<CatalogueFileReport>& files);
  /// A failed pair with its reason; a merged pair whose slave was placed by a
  /// measurement with the slave's delay, drift and the references' correlation.
  void PairFinished(const PairReport& report);
  void DeletionFailed(const Error& error);
  /// Puts the run's summary above the lines.
  void SetSummary(Message summary) { summary_ = std::move(summary); }

  const std::vector<RunReportLine>& lines() const { return lines_; }
  /// Whether the run met nothing worth more than the status line's sum.
  bool empty() const { return lines_.empty(); }
  /// The summary, then every line, in Japanese, separated by line_break.
  std::string JapaneseText(const std::string& line_break = "\n") const;

 private:
  Message summary_ = Verbatim("");
  std::vector<RunReportLine> lines_;
};

}  // namespace memmerge::ui
