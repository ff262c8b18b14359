#include "ui/form01.h"

#include "merge/merge_run.h"

namespace memmerge::ui {
namespace {

// The window as the merge run sees it: every setting is read from its control at the
// moment the run needs it, and a pair is selected into a side through InFileName, as a
// click in the file list would.
class WindowMergeHost final : public MergeHost {
 public:
  WindowMergeHost(Form01& form, const Form01::MergeRunHooks& hooks) : form_(form), hooks_(hooks) {}

  const RecordingCatalogue& Catalogue(int side) const override { return form_.catalogue(side); }
  std::filesystem::path SideDirectory(int side) const override { return form_.side_directory(side); }
  SideSelection SelectIntoSide(int side, const std::string& name) override {
    form_.InFileName(side).SetCaption(name);
    return SideSelection{form_.last_read_outcome(side), form_.last_read_message(side)};
  }
  const SideInfo& Info(int side) const override { return form_.side_info(side); }
  std::string AllowedDifferenceText() const override { return form_.Text4().text(); }
  std::string OutputPrefix() const override { return form_.Text1().text(); }
  bool DeleteSourcesChecked() const override { return form_.Check1().value() == 1; }
  bool InvertChecked(int index) const override { return form_.Check2(index).value() == 1; }
  void ProcessPendingEvents() override {
    if (hooks_.process_pending_events) hooks_.process_pending_events();
  }
  bool StopRequested() const override { return form_.end_requested(); }
  void PairSelected(const std::string&, const std::string&) override {
    if (hooks_.repaint) hooks_.repaint();
  }
  void PairFinished(const PairReport& report) override {
    if (report.merged) last_merged_ = report.output_path;
    if (!report.merged) last_failure_ = report.master_name + ": " + report.reason;
    if (hooks_.pair_finished) hooks_.pair_finished(report);
  }
  void SourceDeleted(const std::filesystem::path& path) override {
    if (hooks_.source_deleted) hooks_.source_deleted(path);
  }
  void DeletionFailed(const std::filesystem::path& path, const std::string& reason) override {
    deletion_failure_ = path.string() + ": " + reason;
    if (hooks_.deletion_failed) hooks_.deletion_failed(path, reason);
  }

  const std::filesystem::path& last_merged() const { return last_merged_; }
  const std::string& last_failure() const { return last_failure_; }
  const std::string& deletion_failure() const { return deletion_failure_; }

 private:
  Form01& form_;
  const Form01::MergeRunHooks& hooks_;
  std::filesystem::path last_merged_;
  std::string last_failure_;
  std::string deletion_failure_;
};

// The run's result in the window's own language, with the last reason a pair failed so
// that the user need not look elsewhere.
std::string StatusText(const RunSummary& summary, const WindowMergeHost& host) {
  std::string text = "変換終了: 合成 " + std::to_string(summary.merged) + " 件、相手なし " +
                     std::to_string(summary.without_partner) + " 件、失敗 " + std::to_string(summary.failed) + " 件";
  if (!host.last_failure().empty()) text += " / 失敗: " + host.last_failure();
  if (!host.deletion_failure().empty()) text += " / 削除できません: " + host.deletion_failure();
  return text;
}

}  // namespace

void Form01::SetNavigationEnabled(bool enabled) {
  for (int s = 0; s < kSides; ++s) {
    Drive1(s).SetEnabled(enabled);
    Dir1(s).SetEnabled(enabled);
    File1(s).SetEnabled(enabled);
  }
  Command1().SetEnabled(enabled);
}

void Form01::Command4_Click() {
  if (merge_running_) return;
  SetMousePointer(kHourglass);
  Command4().SetEnabled(false);
  // Nothing that could rebuild a catalogue or change a side's directory or selection
  // may run between the pairs of a run.
  SetNavigationEnabled(false);
  SetMergeRunning(true);
  last_merged_file_.clear();
  StatusLine().SetCaption("");

  WindowMergeHost host(*this, merge_hooks_);
  last_run_summary_ = RunMerge(host);

  SetMergeRunning(false);
  SetNavigationEnabled(true);
  SetMousePointer(kDefaultPointer);
  Command4().SetEnabled(true);
  last_merged_file_ = host.last_merged();
  StatusLine().SetCaption(StatusText(last_run_summary_, host));
}

}  // namespace memmerge::ui
