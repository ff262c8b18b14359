#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_build.h"
#include "catalogue/recording_catalogue.h"
#include "memfile/recording_header.h"
#include "memfile/result.h"
#include "merge/merge_run.h"
#include "ui/control.h"
#include "ui/control_array.h"
#include "ui/controls.h"
#include "ui/file_system_lists.h"
#include "ui/observable.h"

namespace memmerge::ui {

/// Side 0 is the master, side 1 the slave.
inline constexpr int kSides = 2;
/// Channel rows of a side's channel panel.
inline constexpr int kChannelRows = 16;

/// The window's mouse pointers.
inline constexpr int kDefaultPointer = 0;
inline constexpr int kHourglass = 11;

/// The caption "ch" + number of a channel row at start. Master rows alternate left and
/// right (row r shows ch r+1), slave rows run down the left column first.
std::string InitialChannelCaption(int side, int row);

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
  /// The window with its initial contents. Both sides' lists show start_directory; no
  /// catalogue exists until a side's directory changes or Command1 is clicked.
  explicit Form01(const std::filesystem::path& start_directory = CurrentDirectory());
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
  /// Whether a modal message is open; the events of the controls run no handler then.
  bool modal_message_open() const { return modal_message_open_; }

  // Controls by their window names; an array takes the element's index.
  Frame& Frame13(int s) { return frame13_(s); }
  DriveList& Drive1(int s) { return drive1_(s); }
  DirectoryList& Dir1(int s) { return dir1_(s); }
  FileList& File1(int s) { return file1_(s); }
  Label& Label41(int s) { return label41_(s); }
  Label& Label36(int index) { return label36_(index); }
  Label& InFileName(int s) { return in_file_name_(s); }
  Frame& Frame19(int s) { return frame19_(s); }
  Label& Label28(int s) { return label28_(s); }
  Label& Label15(int index) { return label15_(index); }
  Label& T_Div(int s) { return t_div_(s); }
  Label& V_Div(int s) { return v_div_(s); }
  Label& LabASn(int s) { return lab_asn_(s); }
  Label& Label21(int s) { return label21_(s); }
  Label& Label26(int index) { return label26_(index); }
  Frame& Frame18(int s) { return frame18_(s); }
  Label& Label12(int index) { return label12_(index); }
  Label& Label14(int index) { return label14_(index); }
  CheckBox& Check2(int index) { return check2_(index); }
  Label& Label37(int s) { return label37_(s); }
  TextBox& Text1() { return text1_; }
  TextBox& Text4() { return text4_; }
  CheckBox& Check1() { return check1_; }
  CommandButton& Command4() { return command4_; }
  CommandButton& Command1() { return command1_; }
  CommandButton& Command5() { return command5_; }
  Label& Label8() { return label8_; }
  Label& Label38() { return label38_; }
  /// The summary of the last merge run, below the buttons; empty at start.
  Label& StatusLine() { return status_line_; }

  const Frame& Frame13(int s) const { return frame13_(s); }
  const DriveList& Drive1(int s) const { return drive1_(s); }
  const DirectoryList& Dir1(int s) const { return dir1_(s); }
  const FileList& File1(int s) const { return file1_(s); }
  const Label& Label41(int s) const { return label41_(s); }
  const Label& Label36(int index) const { return label36_(index); }
  const Label& InFileName(int s) const { return in_file_name_(s); }
  const Frame& Frame19(int s) const { return frame19_(s); }
  const Label& Label28(int s) const { return label28_(s); }
  const Label& Label15(int index) const { return label15_(index); }
  const Label& T_Div(int s) const { return t_div_(s); }
  const Label& V_Div(int s) const { return v_div_(s); }
  const Label& LabASn(int s) const { return lab_asn_(s); }
  const Label& Label21(int s) const { return label21_(s); }
  const Label& Label26(int index) const { return label26_(index); }
  const Frame& Frame18(int s) const { return frame18_(s); }
  const Label& Label12(int index) const { return label12_(index); }
  const Label& Label14(int index) const { return label14_(index); }
  const CheckBox& Check2(int index) const { return check2_(index); }
  const Label& Label37(int s) const { return label37_(s); }
  const TextBox& Text1() const { return text1_; }
  const TextBox& Text4() const { return text4_; }
  const CheckBox& Check1() const { return check1_; }
  const CommandButton& Command4() const { return command4_; }
  const CommandButton& Command1() const { return command1_; }
  const CommandButton& Command5() const { return command5_; }
  const Label& Label8() const { return label8_; }
  const Label& Label38() const { return label38_; }
  const Label& StatusLine() const { return status_line_; }

  /// Every control, arrays element by element, for a view that binds them by name.
  const std::vector<Control*>& controls() const { return controls_; }
  /// The control of that name and index (none for a single control); null when the
  /// window has no such control.
  Control* FindControl(std::string_view name, std::optional<int> index = std::nullopt) const;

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
  /// that cannot be listed gives an empty catalogue and catalogue_message(s).
  void Dir1_Change(int s);
  /// Points Dir1(s) at the chosen drive's current directory: the process's current
  /// directory when it lies on that drive, else the drive's root. A drive that is no
  /// readable directory leaves Dir1(s) as it is.
  void Drive1_Change(int s);
  /// Selects the file chosen in File1(s) into the side through InFileName(s).
  void File1_Click(int s);
  /// "リフレッシュ": rebuilds both catalogues, then re-reads both file lists.
  void Command1_Click();
  /// "データ変換開始": the merge run.
  void Command4_Click();
  /// "終　　了": asks the program to end.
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
  /// The counts of the last merge run; all 0 before the first.
  const RunSummary& last_run_summary() const { return last_run_summary_; }
  /// The output of the last pair that the last merge run merged; empty before the
  /// first run and after a run that merged nothing. Set before the status line shows
  /// the run's summary.
  const std::filesystem::path& last_merged_file() const { return last_merged_file_; }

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

  // The merge run.
  MergeSettings SettingsFromControls() const;
  void SetRunControlsEnabled(bool enabled);

  std::string caption_ = "メモリーハイコーダ波形データの合成(2012/10/06)";
  int mouse_pointer_ = kDefaultPointer;
  float left_ = 0;
  float top_ = 0;
  bool visible_ = false;
  MessageBoxHandler message_box_;
  bool modal_message_open_ = false;
  bool end_requested_ = false;
  std::function<void()> end_handler_;
  bool merge_running_ = false;
  bool status_shows_selection_problem_ = false;
  MergeRunHooks merge_hooks_;
  RunSummary last_run_summary_;
  std::filesystem::path last_merged_file_;
  std::array<Side, kSides> sides_;

  ControlArray<Frame> frame13_;
  ControlArray<DriveList> drive1_;
  ControlArray<DirectoryList> dir1_;
  ControlArray<FileList> file1_;
  ControlArray<Label> label41_;
  ControlArray<Label> label36_;
  ControlArray<Label> in_file_name_;
  ControlArray<Frame> frame19_;
  ControlArray<Label> label28_;
  ControlArray<Label> label15_;
  ControlArray<Label> t_div_;
  ControlArray<Label> v_div_;
  ControlArray<Label> lab_asn_;
  ControlArray<Label> label21_;
  ControlArray<Label> label26_;
  ControlArray<Frame> frame18_;
  ControlArray<Label> label12_;
  ControlArray<Label> label14_;
  ControlArray<CheckBox> check2_;
  ControlArray<Label> label37_;
  TextBox text1_;
  TextBox text4_;
  CheckBox check1_;
  CommandButton command4_;
  CommandButton command1_;
  CommandButton command5_;
  Label label8_;
  Label label38_;
  Label status_line_;

  std::vector<Control*> controls_;
};

}  // namespace memmerge::ui
