#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/result.h"
#include "catalogue/catalogue_build.h"
#include "catalogue/recording_catalogue.h"
#include "memfile/recording_header.h"
#include "merge/merge_run.h"
#include "merge/output_path.h"
#include "ui/control.h"
#include "ui/control_id.h"
#include "ui/controls.h"
#include "ui/file_system_lists.h"
#include "ui/form01_layout.h"
#include "ui/observable.h"
#include "ui/run_report.h"

namespace memmerge::ui {

/// The window's mouse pointers.
inline constexpr int kDefaultPointer = 0;
inline constexpr int kHourglass = 11;

/// The one window, as a model without a toolkit. Its controls carry values between the
/// handlers, so their names, index rules and texts are part of the data: side s owns
/// InFileName(s), Label15(4s+k), Label26(2s+k), Label36(3s+k), Label12/Label14/Check2(16s+r)
/// and so on. A view draws the controls, forwards the user's actions to them (a click to
/// CommandButton::Click or FileList::Click, an edit to TextBox::SetText, a choice to
/// DriveList::SetDrive or DirectoryList::SetPath) and repaints on their notifications; the
/// window then runs the handlers below. Handlers run to completion on the caller's thread
/// and never throw; bad files end as texts of the window and messages, never as a crash.
class Form01 : public Observable {
 public:
  /// The window with its initial contents. Both sides' lists show start_directory and
  /// Text1 the default output prefix; no catalogue exists until a side's directory
  /// changes or Command1 is clicked.
  explicit Form01(const std::filesystem::path& start_directory = CurrentDirectory(),
                  std::string default_output_prefix = DefaultOutputPrefix());
  ~Form01();

  /// The process's current directory, where a side starts.
  static std::filesystem::path CurrentDirectory();

  // The window itself. Watchers of the window are told when its mouse pointer changes
  // and when the program is asked to end.
  const std::string& caption() const { return caption_; }
  int mouse_pointer() const { return mouse_pointer_; }
  void SetMousePointer(int pointer);
  /// Whether Command5_Click or Form_Unload asked the program to end. From then on the
  /// events of the controls run no handler; the front end closes the window and ends
  /// the program.
  bool end_requested() const { return end_requested_; }
  /// Called once when the program is asked to end.
  void SetEndHandler(std::function<void()> handler) { end_handler_ = std::move(handler); }

  /// Where the window's top-left corner stands, in twips relative to the screen, and
  /// whether the window is shown; Form_Load sets them. Watchers of the window are told
  /// of every change.
  float left() const { return left_; }
  float top() const { return top_; }
  bool visible() const { return visible_; }
  /// Shows a text in a modal message box with that title, one OK button and no icon,
  /// and returns once the user has closed it. Without one, messages are not shown.
  using MessageBoxHandler = std::function<void(const std::string& text, const std::string& title)>;
  void SetMessageBoxHandler(MessageBoxHandler handler) { message_box_ = std::move(handler); }
  /// Shows the report of a run that met a failure or a warning or measured a pair's
  /// placement, whole and so that its text can be copied; the window goes on meanwhile.
  /// Without one, reports are only kept (last_run_report).
  using RunReportHandler = std::function<void(const RunReport& report)>;
  void SetRunReportHandler(RunReportHandler handler) { report_handler_ = std::move(handler); }
  /// Whether a modal message is open; the events of the controls run no handler then.
  bool modal_message_open() const { return modal_message_open_; }

  // Controls by their window names (form01_controls.def); an array takes the element's
  // index: Label15(4 * s + 3), Check2(16 * s + r), Command4(). Asking for an element
  // the window does not have is a fault of the caller.
#define FORM01_ARRAY(Name, Class)                                               \
  Class& Name(int index) { return Element<Class>({ControlName::Name, index}); } \
  const Class& Name(int index) const { return Element<Class>({ControlName::Name, index}); }
#define FORM01_SINGLE(Name, Class)                                            \
  Class& Name() { return Element<Class>({ControlName::Name, std::nullopt}); } \
  const Class& Name() const { return Element<Class>({ControlName::Name, std::nullopt}); }
#include "ui/form01_controls.def"

  /// Every control in the order of the window's table (Form01Layout()): the same order
  /// in which VisitControls visits them.
  const std::vector<Control*>& controls() const { return controls_; }
  /// The control of that name and index; null when the window has no such control.
  Control* Find(ControlId id) const;
  /// The control of that name and index, which the window must have: a row's container,
  /// for instance.
  Control& control(ControlId id) const;

  /// Calls visitor(control, layout) for every control with its row of the window's
  /// table, in the table's order (a frame before what it holds), the control as its own
  /// class: Label&, TextBox&, CheckBox&, CommandButton&, Frame&, DriveList&,
  /// DirectoryList&, FileList& or ComboBox&, const when the window is. A view builds its
  /// widgets in one pass this way; a visitor that leaves out a kind does not compile.
  template <class Visitor>
  void VisitControls(Visitor&& visitor) {
    for (std::size_t i = 0; i < controls_.size(); ++i) VisitAs(*controls_[i], Form01Layout()[i], visitor);
  }
  template <class Visitor>
  void VisitControls(Visitor&& visitor) const {
    for (std::size_t i = 0; i < controls_.size(); ++i) {
      VisitAs(static_cast<const Control&>(*controls_[i]), Form01Layout()[i], visitor);
    }
  }

  // Handlers. The window runs them on the events of its controls; they are also plain
  // operations that a driver may call.

  /// The window has been created: places it into the top-left corner of the screen
  /// (two twips beyond each edge), shows it, then shows the About message (AboutText,
  /// kAboutTitle) and returns when the user has closed it.
  void Form_Load();

  /// Reads the file named by InFileName(s) in the side's directory (header and channel
  /// blocks only) and, when it is a usable recording, replaces the side's panel texts
  /// whole. A file that opens but is not recognised changes nothing; an empty name, a
  /// file that cannot be opened and a recognised file whose values cannot be had empty
  /// the side's value texts and range rows but keep its channel labels, and for the
  /// latter the status line says in Japanese why the file cannot be used. Unless the
  /// file could not be opened, Command4 is then enabled when the name and Text1 are
  /// non-empty and no merge run is in progress. Why the file was not shown stays for
  /// last_read_error().
  void InFileName_Change(int s);
  /// Rebuilds the side's catalogue from the directory of Dir1(s): points File1(s) at it,
  /// shows the hourglass and the stages in Label41(s), then the earliest and latest start
  /// times and the file count in Label36(3s..3s+2). With at most one MEM file the range
  /// captions and InFileName(s) are cleared (the one file stays catalogued). A directory
  /// that cannot be listed gives an empty catalogue and catalogue_message(s). Files that
  /// could not be read (held open by another program, say) are counted in the status
  /// line with the first one's name and reason, until a file is shown.
  void Dir1_Change(int s);
  /// Points Dir1(s) at the chosen drive's current directory: the process's current
  /// directory when it lies on that drive, else the drive's root. A drive that is no
  /// readable directory leaves Dir1(s) as it is.
  void Drive1_Change(int s);
  /// Selects the file chosen in File1(s) into the side through InFileName(s).
  void File1_Click(int s);
  /// The refresh button: rebuilds both catalogues, then re-reads both file lists.
  void Command1_Click();
  /// The start button: the merge run. With the default output prefix, its folder is
  /// created when it is missing (a prefix the user typed is taken as it is). The status
  /// line then sums the run up; a run that met a failure or a warning, or placed a pair
  /// by its measured delay and drift (Check3), ends with its report (SetRunReportHandler).
  void Command4_Click();
  /// The end button: asks the program to end.
  void Command5_Click();
  /// The window is closed: asks the program to end, like Command5_Click.
  void Form_Unload();
  /// Does nothing: the allowed difference is read when the merge needs it.
  void Text4_Change();

  // What a side holds.

  /// The recording the side's panel shows: the last usable file selected into it;
  /// empty before the first and once the side was cleared.
  const std::optional<RecordingHeader>& shown_recording(int s) const { return sides_[s].shown; }
  /// Why the last InFileName_Change of the side showed no file, naming it (an empty
  /// name is CannotOpen); empty when it showed one.
  const std::optional<Error>& last_read_error(int s) const { return sides_[s].read_error; }
  /// The side's catalogue; empty (LastIndex -1) before its first build.
  const RecordingCatalogue& catalogue(int s) const { return sides_[s].catalogue; }
  /// The files of the last build in listing order, with why a file stayed unstamped.
  const std::vector<CatalogueFileReport>& catalogue_files(int s) const { return sides_[s].catalogue_files; }
  /// Why the last build found no directory to list, naming it; empty otherwise.
  const std::optional<Error>& catalogue_error(int s) const { return sides_[s].catalogue_error; }
  /// The side's directory: the path of File1(s).
  const std::filesystem::path& side_directory(int s) const { return File1(s).path(); }

  /// While a merge run is in progress, selections do not enable Command4.
  bool merge_running() const { return merge_running_; }
  void SetMergeRunning(bool running) { merge_running_ = running; }

  /// What the front end lends a merge run: the processing of pending window events
  /// after each master file and an immediate repaint once a pair is selected. Either
  /// may be left empty.
  struct MergeRunHooks {
    std::function<void()> process_pending_events;
    std::function<void()> repaint;
  };
  void SetMergeRunHooks(MergeRunHooks hooks) { merge_hooks_ = std::move(hooks); }
  /// The settings a merge run started now would take from the controls: Text1, Text4,
  /// Check1 and the invert boxes; with Check3 checked also the reference channels by
  /// their labels (Combo1) and the interpolation (Combo2), else no correction at all.
  MergeSettings SettingsFromControls() const;
  /// The counts of the last merge run; all 0 before the first.
  const RunSummary& last_run_summary() const { return last_run_summary_; }
  /// The output of the last pair that the last merge run merged; empty before the
  /// first run and after a run that merged nothing. Set before the status line shows
  /// the run's summary.
  const std::filesystem::path& last_merged_file() const { return last_merged_file_; }
  /// What the last merge run met: the files of both sides not read, every failed pair,
  /// every source not deleted and the figures of every pair placed by a measurement;
  /// empty before the first run.
  const RunReport& last_run_report() const { return last_run_report_; }

 private:
  struct Side {
    std::optional<RecordingHeader> shown;
    std::optional<Error> read_error;
    RecordingCatalogue catalogue;
    std::vector<CatalogueFileReport> catalogue_files;
    std::optional<Error> catalogue_error;
  };

  void WireEvents();
  // Runs a handler for an event, unless the program was asked to end or a modal message
  // is open.
  void Raise(const std::function<void()>& handler);
  void RequestEnd();
  void ShowModalMessage(const std::string& text, const std::string& title);

  // The recording information panel.
  void ShowRecording(int s, const RecordingHeader& header);
  void ClearSide(int s);
  void EnableStartAfterSelection(int s);
  void ShowSelectionProblem(const Error& error);
  void ShowUnreadFiles(const std::vector<CatalogueFileReport>& files);
  static Error NoFileSelected(int s);

  // The merge run.
  void SetRunControlsEnabled(bool enabled);
  std::optional<Message> PrepareDefaultOutputFolder(const std::string& prefix) const;

  std::string caption_{Form01WindowLayout().caption};
  int mouse_pointer_ = kDefaultPointer;
  float left_ = 0;
  float top_ = 0;
  bool visible_ = false;
  MessageBoxHandler message_box_;
  RunReportHandler report_handler_;
  std::string default_output_prefix_;
  bool modal_message_open_ = false;
  bool end_requested_ = false;
  std::function<void()> end_handler_;
  bool merge_running_ = false;
  bool status_shows_selection_problem_ = false;
  MergeRunHooks merge_hooks_;
  RunSummary last_run_summary_;
  std::filesystem::path last_merged_file_;
  RunReport last_run_report_;
  std::array<Side, kSides> sides_;

  template <class T>
  T& Element(ControlId id) const {
    Control& found = control(id);
    assert(found.kind() == T::kKind);
    return static_cast<T&>(found);
  }

  template <class C, class T>
  using Like = std::conditional_t<std::is_const_v<C>, const T, T>;

  // The control as its own class, const when C is.
  template <class C, class Visitor>
  static void VisitAs(C& control, const ControlLayout& layout, Visitor& visitor) {
    switch (control.kind()) {
      case ControlKind::Label:
        visitor(static_cast<Like<C, Label>&>(control), layout);
        return;
      case ControlKind::TextBox:
        visitor(static_cast<Like<C, TextBox>&>(control), layout);
        return;
      case ControlKind::CheckBox:
        visitor(static_cast<Like<C, CheckBox>&>(control), layout);
        return;
      case ControlKind::CommandButton:
        visitor(static_cast<Like<C, CommandButton>&>(control), layout);
        return;
      case ControlKind::Frame:
        visitor(static_cast<Like<C, Frame>&>(control), layout);
        return;
      case ControlKind::DriveList:
        visitor(static_cast<Like<C, DriveList>&>(control), layout);
        return;
      case ControlKind::DirectoryList:
        visitor(static_cast<Like<C, DirectoryList>&>(control), layout);
        return;
      case ControlKind::FileList:
        visitor(static_cast<Like<C, FileList>&>(control), layout);
        return;
      case ControlKind::ComboBox:
        visitor(static_cast<Like<C, ComboBox>&>(control), layout);
        return;
    }
  }

  // One per row of the window's table, in its order.
  std::vector<std::unique_ptr<Control>> owned_;
  std::vector<Control*> controls_;
  // By name, then by index; a single control at 0, null where an array has no element.
  std::array<std::vector<Control*>, kControlNameCount> by_name_;
};

}  // namespace memmerge::ui
