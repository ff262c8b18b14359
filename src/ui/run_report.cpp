#include "ui/run_report.h"

namespace memmerge::ui {
namespace {

// "A.MEM + B.MEM", or for a set every slave in the order of its directories.
std::string SourcesOf(const PairReport& report) {
  std::string text = report.master_name;
  if (report.slave_names.empty()) return text + " + " + report.slave_name;
  for (const std::string& slave : report.slave_names) text += " + " + slave;
  return text;
}

}  // namespace

void RunReport::AddUnreadFiles(const std::vector<CatalogueFileReport>& files) {
  for (const CatalogueFileReport& file : files) {
    if (file.unstamped)
      lines_.push_back({RunReportKind::FileNotRead, Msg(MessageId::ReportFileNotRead, file.unstamped->message)});
  }
}

void RunReport::PairFinished(const PairReport& report) {
  if (report.merged()) return;
  // The pair's names lead: the reason names only the file of the pair it is about.
  lines_.push_back(
      {RunReportKind::PairFailed, Msg(MessageId::ReportPairFailed, SourcesOf(report), report.outcome.error().message)});
}

void RunReport::DeletionFailed(const Error& error) {
  lines_.push_back({RunReportKind::SourceNotDeleted, Msg(MessageId::ReportSourceNotDeleted, error.message)});
}

std::string RunReport::JapaneseText(const std::string& line_break) const {
  std::string text = Japanese(summary_);
  for (const RunReportLine& line : lines_) {
    if (!text.empty()) text += line_break;
    text += Japanese(line.text);
  }
  return text;
}

}  // namespace memmerge::ui
