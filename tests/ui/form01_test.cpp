/*
 * Exercises the merge window Form01 through its controls and handlers, the way a user would drive
 * it. Each test writes recordings into its own temporary folder and builds a fresh form over it,
 * so no state passes between tests. The checks cover the initial captions and values, finding and
 * visiting controls, directory and drive change events, file selection, ending the program, and
 * notifications to watchers. A side's catalogue stays unread, with LastIndex at -1, until a
 * directory change or a refresh. Several tests rely on that to tell whether a handler ran.
 */
#include "ui/form01.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "form_test_support.h"
#include "memfile/number_text.h"
#include "merge/output_path.h"
#include "support/temp_dir.h"

namespace memmerge::ui {
namespace {

using testing::Recording;
using testing::Write;

// One recording in the folder means both file lists start with exactly that name, while neither
// side has read it yet.
TEST(Form01, StartsWithTheInitialContents) {
  memmerge::testing::TempDir dir;
  Write(dir / "A.MEM", Recording());
  Form01 form(dir.path());

  EXPECT_EQ(form.caption(), "メモリーハイコーダ波形データの合成(2012/10/06)");
  EXPECT_EQ(form.mouse_pointer(), kDefaultPointer);
  EXPECT_FALSE(form.end_requested());
  EXPECT_FALSE(form.merge_running());

  // Every value label is empty and reads back as 0, except the model.
  struct Values {
    ControlName name;
    int count;
  };
  using enum ControlName;
  // Each row names a control array and its element count, and the loop checks indices 0 to count -
  // 1. For example, Label14 with 32 checks Label14(0) to Label14(31).
  const Values value_labels[] = {{Label36, 6}, {InFileName, 2}, {Label15, 8}, {T_Div, 2},   {V_Div, 2},
                                 {LabASn, 2},  {Label21, 2},    {Label26, 4}, {Label14, 32}};
  for (const auto& values : value_labels) {
    for (int index = 0; index < values.count; ++index) {
      SCOPED_TRACE(DisplayName({values.name, index}));
      const Control* control = form.Find({values.name, index});
      ASSERT_NE(control, nullptr);
      ASSERT_EQ(control->kind(), ControlKind::Label);
      const auto* label = static_cast<const Label*>(control);
      EXPECT_EQ(label->caption(), "");
      // An empty caption must parse leniently to 0.0 rather than fail.
      EXPECT_EQ(LenientNumberParse(label->caption()), 0.0);
      EXPECT_TRUE(label->enabled());
    }
  }
  EXPECT_EQ(form.StatusLine().caption(), "");

  for (int s = 0; s < kSides; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(form.Label28(s).caption(), "----");
    EXPECT_FALSE(form.Label41(s).visible());
    EXPECT_EQ(form.Dir1(s).path(), dir.path());
    EXPECT_EQ(form.File1(s).path(), dir.path());
    EXPECT_EQ(form.File1(s).pattern(), "*.MEM");
    EXPECT_EQ(form.File1(s).names(), std::vector<std::string>{"A.MEM"});
    EXPECT_EQ(form.File1(s).file_name(), "");
    EXPECT_EQ(form.side_directory(s), dir.path());
    EXPECT_EQ(form.Drive1(s).drive(), dir.path().root_path());
    // No catalogue until a directory change or a refresh.
    EXPECT_EQ(form.catalogue(s).LastIndex, -1);
    EXPECT_TRUE(form.catalogue(s).FileName.empty());
    EXPECT_EQ(form.Label28(s).caption(), "----");
    EXPECT_FALSE(form.shown_recording(s));
    // Before any file is read, a side reports CannotOpen as its last read error rather than having
    // no error.
    ASSERT_TRUE(form.last_read_error(s));
    EXPECT_EQ(form.last_read_error(s)->kind, ErrorKind::CannotOpen);
    EXPECT_EQ(form.Frame19(s).caption(), "入力ファイル情報");
    EXPECT_EQ(form.Frame18(s).caption(), "入力レンジ(/DIV)");
    EXPECT_EQ(form.Label37(s).caption(), "読み込み中データ");
  }
  EXPECT_EQ(form.Frame13(0).caption(), "入力データフォルダ(マスター)");
  EXPECT_EQ(form.Frame13(1).caption(), "入力データフォルダ(スレーブ)");

  // Check2 spans the channel rows of both sides, and every box starts unchecked.
  for (int index = 0; index < 2 * kChannelRows; ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(form.Check2(index).value(), 0);
  }
  EXPECT_EQ(form.Text1().text(), DefaultOutputPrefix());
  EXPECT_EQ(form.Text4().text(), "5");
  EXPECT_EQ(form.Check1().value(), 0);
  EXPECT_EQ(form.Check1().caption(), "合成後、元ののファイルを削除");
  EXPECT_EQ(form.Label8().caption(), "出力ファイル");
  EXPECT_EQ(form.Label38().caption(), "ファイル合成時差チェック");
  const std::pair<const CommandButton*, const char*> buttons[] = {
      {&form.Command4(), "データ変換開始"}, {&form.Command1(), "リフレッシュ"}, {&form.Command5(), "終　　了"}};
  for (const auto& [button, caption] : buttons) {
    SCOPED_TRACE(caption);
    EXPECT_EQ(button->caption(), caption);
    EXPECT_TRUE(button->enabled());
  }
}

// Indices 0-15 are master rows and 16-31 slave rows. Master index i shows ch(i+1). Slave row r in
// 0..7 shows ch(2r+1) and r in 8..15 shows ch(2(r-8)+2), so 16+9 gives ch4.
TEST(Form01, ChannelCaptionsFollowEachPanelsRowOrder) {
  memmerge::testing::TempDir dir;
  Form01 form(dir.path());
  // Master rows alternate left and right; slave rows run down the left column first.
  const std::pair<int, const char*> cases[] = {
      {0, "ch1"},      {1, "ch2"},       {2, "ch3"},      {15, "ch16"},    {16 + 0, "ch1"},   {16 + 1, "ch3"},
      {16 + 2, "ch5"}, {16 + 7, "ch15"}, {16 + 8, "ch2"}, {16 + 9, "ch4"}, {16 + 15, "ch16"},
  };
  for (const auto& [index, caption] : cases) {
    SCOPED_TRACE(index);
    EXPECT_EQ(form.Label12(index).caption(), caption);
  }
}

// Display names must be unique, and Find must map each control's id back to the very same object.
TEST(Form01, EveryControlIsFoundByNameAndIndex) {
  memmerge::testing::TempDir dir;
  Form01 form(dir.path());
  std::set<std::string> names;
  for (const Control* control : form.controls()) {
    EXPECT_TRUE(names.insert(control->display_name()).second) << control->display_name();
    EXPECT_EQ(form.Find(control->id()), control);
  }
  // The 151 controls the handlers use, 48 static captions and the alignment row (a
  // check box, three captions, three combo boxes).
  EXPECT_EQ(names.size(), 206u);
  using enum ControlName;
  EXPECT_EQ(form.Find({Label15, 5}), &form.Label15(5));
  EXPECT_EQ(form.Find({Command4}), &form.Command4());
  EXPECT_EQ(form.Find({Label15}), nullptr);      // an array needs its index
  EXPECT_EQ(form.Find({Command4, 0}), nullptr);  // a single control takes none
  // Label15 has elements 0 to 7, so index 8 is past its end.
  EXPECT_EQ(form.Find({Label15, 8}), nullptr);
  EXPECT_EQ(form.Find({Label28, 5}), nullptr);  // the array has no element 5
  // Element 6 exists although 5 does not, so an array's indices need not run without gaps.
  EXPECT_EQ(form.Find({Label28, 6}), &form.Label28(6));
  EXPECT_EQ(form.Label15(5).display_name(), "Label15(5)");
  EXPECT_EQ(form.Command4().display_name(), "Command4");
}

// VisitControls must call the overload for each control's own class, pass the layout row with the
// matching id, and follow the order of controls().
TEST(Form01, VisitsEveryControlAsItsOwnClassWithItsRow) {
  memmerge::testing::TempDir dir;
  Form01 form(dir.path());
  // Holding references means the copy handed to VisitControls still records into the test's vector
  // and map.
  struct Seen {
    std::vector<const Control*>& order;
    std::map<ControlKind, int>& counts;
    void Count(const Control& control, ControlKind kind, const ControlLayout& row) {
      EXPECT_EQ(control.kind(), kind) << control.display_name();
      EXPECT_EQ(row.id, control.id());
      order.push_back(&control);
      ++counts[kind];
    }
    void operator()(Label& c, const ControlLayout& row) { Count(c, ControlKind::Label, row); }
    void operator()(TextBox& c, const ControlLayout& row) { Count(c, ControlKind::TextBox, row); }
    void operator()(CheckBox& c, const ControlLayout& row) { Count(c, ControlKind::CheckBox, row); }
    void operator()(CommandButton& c, const ControlLayout& row) { Count(c, ControlKind::CommandButton, row); }
    void operator()(Frame& c, const ControlLayout& row) { Count(c, ControlKind::Frame, row); }
    void operator()(DriveList& c, const ControlLayout& row) { Count(c, ControlKind::DriveList, row); }
    void operator()(DirectoryList& c, const ControlLayout& row) { Count(c, ControlKind::DirectoryList, row); }
    void operator()(FileList& c, const ControlLayout& row) { Count(c, ControlKind::FileList, row); }
    void operator()(ComboBox& c, const ControlLayout& row) { Count(c, ControlKind::ComboBox, row); }
  };
  std::vector<const Control*> order;
  std::map<ControlKind, int> counts;
  form.VisitControls(Seen{order, counts});
  EXPECT_EQ(order, std::vector<const Control*>(form.controls().begin(), form.controls().end()));
  // These counts add up to 206, the same total as the unique display names in the test before.
  const std::map<ControlKind, int> expected = {
      {ControlKind::Label, 152},       {ControlKind::TextBox, 2},  {ControlKind::CheckBox, 34},
      {ControlKind::CommandButton, 3}, {ControlKind::Frame, 6},    {ControlKind::DriveList, 2},
      {ControlKind::DirectoryList, 2}, {ControlKind::FileList, 2}, {ControlKind::ComboBox, 3},
  };
  EXPECT_EQ(counts, expected);
}

// Without a folder argument, both sides start in the process's current directory. Side 0's
// directory list and side 1's file list stand for this.
TEST(Form01, StartsInTheCurrentDirectoryOfTheProcess) {
  Form01 form;
  EXPECT_EQ(form.Dir1(0).path(), std::filesystem::current_path());
  EXPECT_EQ(form.File1(1).path(), std::filesystem::current_path());
}

// Both ways of ending must call the end handler exactly once. Afterwards, caption changes and the
// refresh button must do nothing.
TEST(Form01, EndingTheProgramStopsEveryHandler) {
  struct Case {
    const char* name;
    std::function<void(Form01&)> end;
  };
  const Case cases[] = {
      {"終　　了", [](Form01& form) { form.Command5().Click(); }},
      {"window closed", [](Form01& form) { form.Form_Unload(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    memmerge::testing::TempDir dir;
    Write(dir / "A.MEM", Recording());
    Form01 form(dir.path());
    int ended = 0;
    form.SetEndHandler([&] { ++ended; });
    c.end(form);
    form.Form_Unload();  // asking twice ends once
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(form.end_requested());

    // After the end, changing InFileName(0) must not read A.MEM's header, so Label28 keeps its
    // placeholder.
    form.InFileName(0).SetCaption("A.MEM");
    EXPECT_EQ(form.Label28(0).caption(), "----");  // no header was read
    form.Command1().Click();
    // The refresh must not build a catalogue either, so LastIndex stays at its unread value.
    EXPECT_EQ(form.catalogue(0).LastIndex, -1);
  }
}

// Typing into Text4 must trigger no handler work: WindowState before and after may differ only in
// that box's own line.
TEST(Form01, EditingTheAllowedDifferenceRunsNothing) {
  memmerge::testing::TempDir dir;
  Form01 form(dir.path());
  const auto before = testing::WindowState(form);
  form.Text4().SetText("abc");
  auto after = testing::WindowState(form);
  EXPECT_EQ(form.Text4().text(), "abc");
  // Only the text box itself differs.
  ASSERT_EQ(before.size(), after.size());
  int differences = 0;
  // Counts unequal lines. The pointer line is among them, so a pointer left as an hourglass would
  // also count.
  for (std::size_t i = 0; i < before.size(); ++i) differences += before[i] != after[i];
  EXPECT_EQ(differences, 1);
}

// Only side 1 reads the file. Its model caption and word format come from the header written with
// model MR8880, while side 0 keeps its placeholder.
TEST(Form01, ClickInTheFileListSelectsTheFileIntoItsSide) {
  memmerge::testing::TempDir dir;
  RecordingSpec spec = Recording();
  spec.model = "MR8880";
  Write(dir / "A.MEM", spec);
  Form01 form(dir.path());
  form.File1(1).Click("A.MEM");
  EXPECT_EQ(form.InFileName(1).caption(), "A.MEM");
  EXPECT_EQ(form.Label28(1).caption(), "MR8880");
  EXPECT_EQ(form.Label28(0).caption(), "----");
  EXPECT_EQ(form.shown_recording(1)->Format, WordFormat::Offset8192);
}

TEST(Form01, DirectoryChangeEventsRunOnlyForAnotherDirectory) {
  memmerge::testing::TempDir dir;
  std::filesystem::create_directory(dir / "data");
  Write(dir / "data" / "A.MEM", Recording("10:00:00"));
  Write(dir / "data" / "B.MEM", Recording("10:00:01"));
  Form01 form(dir.path());

  form.Dir1(0).SetPath(dir / "data");
  // Two recordings give LastIndex 1, the index of the last catalogue entry.
  EXPECT_EQ(form.catalogue(0).LastIndex, 1);
  EXPECT_EQ(form.File1(0).path(), dir / "data");

  // C.MEM is added so that any rescan would raise LastIndex to 2. The two SetPath calls that
  // follow name the same directory and must not rescan.
  Write(dir / "data" / "C.MEM", Recording("10:00:02"));
  form.Dir1(0).SetPath(dir.path().string() + "/data/");  // the same directory
  EXPECT_EQ(form.catalogue(0).LastIndex, 1);
  form.Dir1(0).SetPath(dir.path().string() + "/./data");
  EXPECT_EQ(form.catalogue(0).LastIndex, 1);
  EXPECT_EQ(form.catalogue(1).LastIndex, -1);  // the other side never ran
}

TEST(Form01, DriveChangeShowsTheCurrentDirectoryOfThatDrive) {
  memmerge::testing::TempDir dir;
  Form01 form(dir.path());
  form.Drive1_Change(0);
  // The current directory when it lies on the chosen drive, else the drive's root (on
  // Windows the temporary directory may lie on another drive than the current one).
  const std::filesystem::path current = std::filesystem::current_path();
  const std::filesystem::path drive = form.Drive1(0).drive();
  const std::filesystem::path shown = current.root_path() == drive ? current : drive;
  EXPECT_EQ(form.Dir1(0).path(), shown);
  EXPECT_EQ(form.File1(0).path(), shown);  // Dir1_Change ran
  // Label36(2) must show the number of catalogued files, one more than LastIndex.
  EXPECT_EQ(form.Label36(2).caption(), std::to_string(form.catalogue(0).LastIndex + 1));

  // A drive that cannot be read leaves the directory list usable where it was.
  form.Drive1(1).SetDrive("/no-such-drive");
  // The unreadable drive also runs no catalogue on side 1.
  EXPECT_EQ(form.Dir1(1).path(), dir.path());
  EXPECT_EQ(form.catalogue(1).LastIndex, -1);
}

TEST(Form01, WatchersSeeThePointerAndEnd) {
  memmerge::testing::TempDir dir;
  Form01 form(dir.path());
  std::vector<std::pair<int, bool>> seen;
  form.Observe([&] { seen.emplace_back(form.mouse_pointer(), form.end_requested()); });
  form.Dir1_Change(0);
  form.Command5_Click();
  // Three notifications in order: the hourglass while Dir1_Change reads, the default pointer once
  // it is done, then end_requested turning true on the end button.
  const std::vector<std::pair<int, bool>> expected = {
      {kHourglass, false}, {kDefaultPointer, false}, {kDefaultPointer, true}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace memmerge::ui
