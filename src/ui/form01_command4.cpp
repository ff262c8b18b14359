#include <system_error>

#include "base/platform/platform.h"
#include "merge/merge_run.h"
#include "merge/merge_settings.h"
#include "merge/output_path.h"
#include "ui/form01.h"

namespace memmerge::ui {
namespace {

// The window as the merge run reports to it: each pair is selected into the two sides
// through InFileName, as a click in the file lists would, so that the panels show the
// pair being merged; between master files the window's pending events run. Every
// failure and warning goes into the run's report as well.
class WindowRunObserver final : public RunObserver {
 public:
  WindowRunObserver(Form01& form, const Form01::MergeRunHooks& hooks, RunReport& report)
      : form_(form), hooks_(hooks), report_(report) {}

  void PairSelected(const PairReport& pair) override {
    form_.InFileName(kMasterSide).SetCaption(pair.master_name);
    form_.InFileName(kSlaveSide).SetCaption(pair.slave_name);
    if (hooks_.repaint) hooks_.repaint();
  }
  void PairFinished(const PairReport& report) override {
    if (report.merged()) last_merged_ = report.output_path;
    if (!report.merged()) last_failure_ = report;
    report_.PairFinished(report);
  }
  void DeletionFailed(const std::filesystem::path&, const Error& error) override {
    deletion_failure_ = error;
    report_.DeletionFailed(error);
  }
  bool StopRequested() override {
    if (hooks_.process_pending_events) hooks_.process_pending_events();
    return form_.end_requested();
  }

  // The run's result in the window's own language, with the last reason a pair failed
  // so that the user need not look elsewhere.
  Message StatusMessage(const RunSummary& summary) const {
    Message status = SummaryMessage(summary);
    if (last_failure_) {
      status = Msg(MessageId::StatusPairFailed, std::move(status), last_failure_->master_name,
                   last_failure_->outcome.error().message);
    }
    if (deletion_failure_) status = Msg(MessageId::StatusAlso, std::move(status), deletion_failure_->message);
    return status;
  }
  const std::filesystem::path& last_merged() const { return last_merged_; }

 private:
  Form01& form_;
  const Form01::MergeRunHooks& hooks_;
  RunReport& report_;
  std::filesystem::path last_merged_;
  std::optional<PairReport> last_failure_;
  std::optional<Error> deletion_failure_;
};

}  // namespace

MergeSettings Form01::SettingsFromControls() const {
  MergeSettings settings;
  settings.tolerance_seconds = ToleranceFromText(Text4().text());
  settings.output_prefix = Text1().text();
  settings.delete_sources = Check1().value() == 1;
  for (int s = 0; s < kSides; ++s) {
    for (int row = 0; row < kChannelRows; ++row) {
      if (Check2(kChannelRows * s + row).value() == 1) settings.inverted[s].set(static_cast<std::size_t>(row));
    }
  }
  // Left off, the run is the merge as recorders have always been merged: the row's
  // choices are not read at all.
  if (Check3().value() == 1) {
    settings.align_on_labels = ReferenceLabels{Combo1(kMasterSide).text(), Combo1(kSlaveSide).text()};
    settings.resampling = Combo2().list_index() == 1 ? Resampling::Sinc : Resampling::Linear;
  }
  return settings;
}

void Form01::SetRunControlsEnabled(bool enabled) {
  // Nothing that could rebuild a catalogue, change a side's directory or selection, or
  // change a setting may act between the pairs of a run: the run read them at its start.
  for (int s = 0; s < kSides; ++s) {
    Drive1(s).SetEnabled(enabled);
    Dir1(s).SetEnabled(enabled);
    File1(s).SetEnabled(enabled);
  }
  Command1().SetEnabled(enabled);
  Text1().SetEnabled(enabled);
  Text4().SetEnabled(enabled);
  Check1().SetEnabled(enabled);
  for (int index = 0; index < kSides * kChannelRows; ++index) Check2(index).SetEnabled(enabled);
  Check3().SetEnabled(enabled);
  for (int s = 0; s < kSides; ++s) Combo1(s).SetEnabled(enabled);
  Combo2().SetEnabled(enabled);
}

std::optional<Message> Form01::PrepareDefaultOutputFolder(const std::string& prefix) const {
  // A fresh Windows has no c:\temp, and every pair would fail for want of it. Only the
  // window's own default is made: a folder the user typed may be a typing error.
  if (prefix != default_output_prefix_) return std::nullopt;
  const std::filesystem::path folder = OutputPathFor(prefix, "_").parent_path();
  std::error_code error;
  if (folder.empty() || std::filesystem::exists(folder, error) || error) return std::nullopt;
  const std::string shown = platform::Utf8Of(folder);
  if (auto made = platform::MakeDirectory(folder); !made) {
    return Msg(MessageId::CannotCreateOutputFolder, shown, made.error().reason);
  }
  return Msg(MessageId::OutputFolderCreated, shown);
}

void Form01::Command4_Click() {
  if (merge_running_) return;
  SetMousePointer(kHourglass);
  Command4().SetEnabled(false);
  SetRunControlsEnabled(false);
  SetMergeRunning(true);
  last_merged_file_.clear();
  StatusLine().SetCaption("");
  status_shows_selection_problem_ = false;

  const MergeSettings settings = SettingsFromControls();
  const std::optional<Message> folder_note = PrepareDefaultOutputFolder(settings.output_prefix);
  const std::array<RunSide, 2> sides{RunSide{catalogue(kMasterSide), side_directory(kMasterSide)},
                                     RunSide{catalogue(kSlaveSide), side_directory(kSlaveSide)}};
  // The files the catalogues could not read were left out of the pairing before the
  // run began.
  RunReport report;
  for (int s = 0; s < kSides; ++s) report.AddUnreadFiles(catalogue_files(s));
  WindowRunObserver observer(*this, merge_hooks_, report);
  last_run_summary_ = RunMerge(settings, sides, observer);

  SetMergeRunning(false);
  SetRunControlsEnabled(true);
  SetMousePointer(kDefaultPointer);
  Command4().SetEnabled(true);
  last_merged_file_ = observer.last_merged();
  Message status = observer.StatusMessage(last_run_summary_);
  if (folder_note) status = Msg(MessageId::StatusAlso, std::move(status), *folder_note);
  report.SetSummary(SummaryMessage(last_run_summary_));
  last_run_report_ = std::move(report);
  StatusLine().SetCaption(Japanese(status));
  status_shows_selection_problem_ = false;
  // A run that the end of the program stopped shows nothing more: the window goes.
  if (!last_run_report_.empty() && report_handler_ && !end_requested_) report_handler_(last_run_report_);
}

}  // namespace memmerge::ui
