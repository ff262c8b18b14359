#include "ui/run_report.h"

#include <cstdio>

namespace memmerge::ui {
namespace {

// "A.MEM + B.MEM", or for a set every slave in the order of its directories.
std::string SourcesOf(const PairReport& report) {
  std::string text = report.master_name;
  if (report.slave_names.empty()) return text + " + " + report.slave_name;
  for (const std::string& slave : report.slave_names) text += " + " + slave;
  return text;
}

std::string Figure(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The figures a little finer than the measurement's precision (about a hundredth of a
// master sample and of a ppm), so that rounding hides nothing.
Message AlignedLine(const PairReport& report, const MeasuredAlignment& alignment) {
  return Msg(MessageId::ReportPairAligned, SourcesOf(report), Figure("%.3f", alignment.delay_master_samples),
             Figure("%.9g", alignment.correction.delay_seconds), Figure("%.3f", alignment.correction.drift_ppm),
             Figure("%.4f", alignment.correlation));
}

}  // namespace

void RunReport::AddUnreadFiles(const std::vector<CatalogueFileReport>& files) {
  for (const CatalogueFileReport& file : files) {
    if (file.unstamped)
      lines_.push_back({RunReportKind::FileNotRead, Msg(MessageId::ReportFileNotRead, file.unstamped->message)});
  }
}

void RunReport::PairFinished(const PairReport& report) {
  if (report.merged()) {
    if (report.alignment) lines_.push_back({RunReportKind::PairAligned, AlignedLine(report, *report.alignment)});
    return;
  }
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
