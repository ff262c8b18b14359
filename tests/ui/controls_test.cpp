/*
 * Checks the window's controls one by one: which setters raise the Change or Click events that
 * subscribers register through OnChange and OnClick, and which only notify the observers added
 * with Observe so that a view repaints. Each test builds a control from a ControlName, attaches
 * counting lambdas, drives it through its setters and compares the counts. The file-system tests
 * work in a TempDir that is removed afterwards, so each test sees only the entries it creates.
 */
#include "ui/controls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/platform/platform.h"
#include "support/temp_dir.h"
#include "ui/file_system_lists.h"

namespace memmerge::ui {
namespace {

TEST(Controls, LabelRaisesChangeOnEverySettingButRepaintsOnlyOnChange) {
  Label label({ControlName::InFileName, 0});
  int repaints = 0, changes = 0;
  label.Observe([&] { ++repaints; });
  label.OnChange([&] { ++changes; });
  // The first SetCaption changes the caption and so repaints and raises Change. The second only
  // raises Change, which gives counts of 2 and 1.
  label.SetCaption("A.MEM");
  label.SetCaption("A.MEM");  // the same name again: read again, nothing to repaint
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(repaints, 1);
  // Enabled is already true, so nothing happens. Only the first SetVisible(false) changes the
  // state, which takes repaints from 1 to 2.
  label.SetEnabled(true);  // unchanged
  label.SetVisible(false);
  label.SetVisible(false);
  EXPECT_EQ(repaints, 2);
  EXPECT_EQ(changes, 2);  // enabled and visible raise no Change
}

TEST(Controls, TextBoxRaisesChangeOnlyWhenItsTextChanges) {
  TextBox box({ControlName::Text4}, "5");
  int changes = 0;
  box.OnChange([&] { ++changes; });
  // The box starts with "5", so this raises nothing and only the change to "10" counts.
  box.SetText("5");
  box.SetText("10");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(box.text(), "10");
}

TEST(Controls, DisabledButtonDoesNotClick) {
  CommandButton button({ControlName::Command4}, "start");
  int clicks = 0;
  button.OnClick([&] { ++clicks; });
  button.Click();
  button.SetEnabled(false);
  button.Click();
  EXPECT_EQ(clicks, 1);
}

TEST(Controls, CheckBoxHoldsZeroOrOne) {
  CheckBox box({ControlName::Check2, 3});
  box.SetValue(1);
  EXPECT_EQ(box.value(), 1);
  box.SetValue(0);
  EXPECT_EQ(box.value(), 0);
  // Any nonzero value is stored as 1, so 7 reads back as 1.
  box.SetValue(7);
  EXPECT_EQ(box.value(), 1);
}

TEST(Controls, WatchersMayLeaveWhileBeingTold) {
  Label label({ControlName::Label41, 0});
  std::vector<std::string> seen;
  // The lambda captures the token by reference, so it sees the value assigned once Observe
  // returns.
  Observable::Token first = 0;
  first = label.Observe([&] {
    seen.push_back("first");
    label.Unobserve(first);
  });
  label.Observe([&] { seen.push_back("second"); });
  // In the first notification the first observer removes itself and the second still runs. The
  // second caption reaches only the second observer, which gives first, second, second.
  label.SetCaption("日時データロード中");
  label.SetCaption("日時データソート中");
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "second"}));
}

TEST(Controls, SameDirectoryPathIgnoresTrailingSeparatorsAndDotSteps) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Trailing separators and . and .. steps do not change the result, but letter case does: master
  // and Master differ.
  const Case cases[] = {
      {"/data/master", "/data/master", true},
      {"/data/master", "/data/master/", true},
      {"/data/./master", "/data/master", true},
      {"/data/x/../master", "/data/master", true},
      {"/", "/", true},
      {"/data/master", "/data/slave", false},
      {"/data/master", "/data/Master", false},
      {"/", "/data", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(SameDirectoryPath(c.a, c.b), c.same);
  }
}

TEST(Controls, FileListListsMemFilesAndKeepsOrClearsTheSelection) {
  memmerge::testing::TempDir dir;
  std::filesystem::create_directory(dir / "other");
  for (const char* name : {"A.MEM", "b.mem", "notes.txt"}) memmerge::testing::WriteBytes(dir / name, {1});
  FileList list({ControlName::File1, 0}, dir.path());
  // The pattern matches A.MEM and b.mem regardless of case. It leaves out notes.txt and the
  // directory other, so two names are listed.
  EXPECT_EQ(list.pattern(), "*.MEM");
  EXPECT_EQ(list.names().size(), 2u);

  int clicks = 0, repaints = 0;
  list.OnClick([&] { ++clicks; });
  list.Observe([&] { ++repaints; });
  list.Click("A.MEM");
  EXPECT_EQ(list.file_name(), "A.MEM");
  EXPECT_EQ(clicks, 1);

  // Refresh keeps the selection while its name is still listed and clears it once the file is
  // gone.
  memmerge::testing::WriteBytes(dir / "C.MEM", {1});
  list.Refresh();  // A.MEM is still listed
  EXPECT_EQ(list.names().size(), 3u);
  EXPECT_EQ(list.file_name(), "A.MEM");
  std::filesystem::remove(dir / "A.MEM");
  list.Refresh();
  EXPECT_EQ(list.file_name(), "");

  list.Click("b.mem");
  // Both earlier clicks count, but changing the directory clears the selection without another
  // click, so clicks stays 2.
  list.SetPath(dir / "other");  // another directory: nothing selected, no click
  EXPECT_EQ(list.file_name(), "");
  EXPECT_TRUE(list.names().empty());
  EXPECT_EQ(clicks, 2);
  EXPECT_GE(repaints, 4);

  // A directory that cannot be listed gives no names and a listing_error whose English text holds
  // the path, the message and the system's reason.
  list.SetPath(dir / "missing");
  EXPECT_TRUE(list.names().empty());
  ASSERT_TRUE(list.listing_error());
  EXPECT_EQ(EnglishText(*list.listing_error()),
            (dir / "missing").string() + ": cannot list directory: No such file or directory");
}

TEST(Controls, DirectoryListShowsTheWayDownAndTheSubdirectories) {
  memmerge::testing::TempDir dir;
  for (const char* name : {"beta", "Alpha", ".hidden", "gamma"}) std::filesystem::create_directory(dir / name);
  memmerge::testing::WriteBytes(dir / "file.MEM", {1});

  const auto entries = DirectoryEntries(dir.path().string() + "/");
  // The way down from the root ("/", "C:\\"), each step one deeper and open.
  std::filesystem::path so_far = dir.path().root_path();
  std::vector<std::filesystem::path> steps = {so_far};
  for (const auto& part : dir.path().relative_path()) steps.push_back(so_far /= part);
  std::size_t down = 0;
  for (const auto& step : steps) {
    so_far = step;
    ASSERT_LT(down, entries.size());
    EXPECT_EQ(entries[down].path, so_far);
    EXPECT_EQ(entries[down].depth, static_cast<int>(down));
    EXPECT_TRUE(entries[down].open);
    ++down;
  }
  EXPECT_EQ(entries.front().name, platform::Utf8Of(dir.path().root_path()));
  EXPECT_EQ(entries[down - 1].name, platform::Utf8Of(dir.path().filename()));

  // Then the visible subdirectories by name, letter case aside; no files.
  std::vector<std::string> below;
  // The subdirectories sit one level below the last step, at a depth equal to the number of steps,
  // and are not open.
  for (std::size_t i = down; i < entries.size(); ++i) {
    below.push_back(entries[i].name);
    EXPECT_EQ(entries[i].path, dir / entries[i].name);
    EXPECT_EQ(entries[i].depth, static_cast<int>(down));
    EXPECT_FALSE(entries[i].open);
  }
  // .hidden and file.MEM are left out. Alpha sorts before beta because case is ignored.
  EXPECT_EQ(below, (std::vector<std::string>{"Alpha", "beta", "gamma"}));

  // A directory that cannot be read still shows the way to it.
  const auto missing = DirectoryEntries(dir / "missing");
  // The way down is followed by one entry for the missing directory itself.
  ASSERT_EQ(missing.size(), down + 1);
  EXPECT_EQ(missing.back().name, "missing");
}

// A combo box starts at the entry its caption names (the first for a caption it does
// not hold) and takes only a position inside its list.
TEST(Controls, ComboBoxChoosesOnlyAnEntryItHas) {
  constexpr std::string_view entries[] = {"直線", "帯域制限"};
  EXPECT_EQ(ComboBox({ControlName::Combo2}, entries, "帯域制限").list_index(), 1);
  // sinc is not among the entries, so the box starts at index 0.
  EXPECT_EQ(ComboBox({ControlName::Combo2}, entries, "sinc").list_index(), 0);

  ComboBox box({ControlName::Combo2}, entries, "直線");
  int repaints = 0;
  box.Observe([&] { ++repaints; });
  // -1 and 2 fall outside the two entries and are ignored. Setting 0, the current index, does not
  // repaint either.
  for (const int outside : {-1, 2}) box.SetListIndex(outside);
  box.SetListIndex(0);
  EXPECT_EQ(repaints, 0);
  EXPECT_EQ(box.text(), "直線");
  box.SetListIndex(1);
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(box.text(), "帯域制限");
}

TEST(Controls, DriveListTakesThePlatformsDrivesWithoutAnEvent) {
  DriveList list({ControlName::Drive1, 0}, "/");
  EXPECT_EQ(list.drives(), std::vector<std::filesystem::path>{"/"});
  int changes = 0, repaints = 0;
  list.OnChange([&] { ++changes; });
  list.Observe([&] { ++repaints; });
  // SetDrives replaces the list and the selection with one repaint but no Change. Only SetDrive
  // raises Change.
  list.SetDrives({"/", "/media/usb"}, "/media/usb");
  EXPECT_EQ(list.drive(), "/media/usb");
  EXPECT_EQ(list.drives().size(), 2u);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(repaints, 1);
  list.SetDrive("/");
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace memmerge::ui
