// What the window tells of a whole run: the report of every failure and warning, the
// files a folder's reading left out, and the default output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/platform/platform.h"
#include "form_test_support.h"
#include "support/temp_dir.h"
#include "ui/form01.h"
#include "ui/run_report.h"
#include "ui/view_actions.h"

namespace memmerge::ui::testing {
namespace {

namespace fs = std::filesystem;
using memmerge::testing::TempDir;

// Too short to be identified: the catalogue leaves it unread, as it does a file that
// another program holds open.
void WriteShortFile(const fs::path& path) { std::ofstream(path, std::ios::binary) << "short"; }

struct Folders {
  TempDir dir;
  Folders() {
    for (const char* sub : {"m", "s", "out"}) fs::create_directories(dir / sub);
  }
  // Both sides opened in the window, the output into out/.
  void Open(Form01& form) const {
    form.Dir1(0).SetPath(dir / "m");
    form.Dir1(1).SetPath(dir / "s");
    form.Text1().SetText((dir / "out").string() + "/Σ");
  }
};

// A run that meets all three kinds ends with one line each, in the order they happened,
// under the run's sum; the status line keeps its sum with the last failure.
TEST(Form01RunReport, ListsEveryUnreadFileFailedPairAndSourceNotDeleted) {
  Folders f;
  Write(f.dir / "m" / "A1.MEM", WithSamples("10:00:00"));
  Write(f.dir / "m" / "A2.MEM", WithSamples("10:00:03"));
  RecordingSpec bad = WithSamples("10:00:20");
  bad.time_per_div = "0ms";
  Write(f.dir / "m" / "A3.MEM", bad);
  bad.start_time = "10:00:22";  // apart from A3's, so that the pairing's order is the same on every system
  Write(f.dir / "m" / "A4.MEM", bad);
  WriteShortFile(f.dir / "m" / "Z.MEM");
  Write(f.dir / "s" / "B1.MEM", WithSamples("10:00:01"));
  Write(f.dir / "s" / "B2.MEM", WithSamples("10:00:21"));

  Form01 form(f.dir.path());
  f.Open(form);
  form.Check1().SetValue(1);
  // Once both pairs of B1 are merged, B1 becomes a directory: its deletion fails.
  Form01::MergeRunHooks hooks;
  hooks.process_pending_events = [&] {
    if (!fs::exists(f.dir / "out" / platform::PathFromUtf8("ΣA2.MEM")) || fs::is_directory(f.dir / "s" / "B1.MEM"))
      return;
    fs::remove(f.dir / "s" / "B1.MEM");
    fs::create_directory(f.dir / "s" / "B1.MEM");
  };
  form.SetMergeRunHooks(hooks);
  std::vector<std::string> shown;
  form.SetRunReportHandler([&](const RunReport& report) { shown.push_back(report.JapaneseText()); });
  form.Command4().Click();

  const RunReport& report = form.last_run_report();
  ASSERT_EQ(report.lines().size(), 4u) << report.JapaneseText();
  const struct {
    RunReportKind kind;
    std::string starts;
    std::string names;
  } expected[] = {
      {RunReportKind::FileNotRead, "読めなかったファイル: ", (f.dir / "m" / "Z.MEM").string()},
      {RunReportKind::SourceNotDeleted, "元ファイルを削除できませんでした: ", (f.dir / "s" / "B1.MEM").string()},
      {RunReportKind::PairFailed, "合成失敗: A3.MEM + B2.MEM: ", "時間軸(/DIV) \"0ms\""},
      {RunReportKind::PairFailed, "合成失敗: A4.MEM + B2.MEM: ", "時間軸(/DIV) \"0ms\""},
  };
  for (std::size_t i = 0; i < report.lines().size(); ++i) {
    SCOPED_TRACE(i);
    const std::string text = Japanese(report.lines()[i].text);
    EXPECT_EQ(report.lines()[i].kind, expected[i].kind);
    EXPECT_TRUE(text.starts_with(expected[i].starts)) << text;
    EXPECT_NE(text.find(expected[i].names), std::string::npos) << text;
  }
  // Shown once, the sum above the lines, one line each.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].starts_with("変換終了: 合成 2 件、相手なし 1 件、失敗 2 件\n読めなかったファイル: "))
      << shown[0];
  EXPECT_EQ(std::count(shown[0].begin(), shown[0].end(), '\n'), 4);
  EXPECT_TRUE(
      (form.StatusLine().caption()).starts_with("変換終了: 合成 2 件、相手なし 1 件、失敗 2 件 / 失敗: A4.MEM: "))
      << form.StatusLine().caption();
  // The status line's whole text is its tool tip.
  EXPECT_TRUE(StatusLineTip(form).starts_with(form.StatusLine().caption() + "\nダブルクリックで波形表示: ΣA2.MEM"))
      << StatusLineTip(form);
}

TEST(Form01RunReport, ACleanRunShowsNoReportAndTheNextRunForgetsTheLast) {
  Folders f;
  Write(f.dir / "m" / "A1.MEM", WithSamples("10:00:00"));
  RecordingSpec bad = WithSamples("10:00:00");
  bad.time_per_div = "0ms";
  Write(f.dir / "s" / "B1.MEM", bad);
  Form01 form(f.dir.path());
  f.Open(form);
  int shown = 0;
  form.SetRunReportHandler([&](const RunReport&) { ++shown; });
  form.Command4().Click();
  EXPECT_EQ(shown, 1);

  Write(f.dir / "s" / "B1.MEM", WithSamples("10:00:00"));
  form.Command4().Click();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(form.last_run_report().empty());
  EXPECT_EQ(form.StatusLine().caption(), "変換終了: 合成 1 件、相手なし 0 件、失敗 0 件");
}

// The program asked to end during a run: the report is kept, but no window opens as
// the window goes.
TEST(Form01RunReport, ARunStoppedByTheEndOfTheProgramShowsNoReport) {
  Folders f;
  WriteShortFile(f.dir / "m" / "Z.MEM");
  Write(f.dir / "m" / "A1.MEM", WithSamples("10:00:00"));
  Write(f.dir / "s" / "B1.MEM", WithSamples("10:00:00"));
  Form01 form(f.dir.path());
  f.Open(form);
  Form01::MergeRunHooks hooks;
  hooks.process_pending_events = [&] { form.Command5().Click(); };
  form.SetMergeRunHooks(hooks);
  int shown = 0;
  form.SetRunReportHandler([&](const RunReport&) { ++shown; });
  form.Command4().Click();
  EXPECT_TRUE(form.end_requested());
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(form.last_run_report().lines().size(), 1u);
}

// Reading a folder names the files it could not read and why, until a file is shown.
TEST(Form01RunReport, AFolderWithUnreadFilesSaysSoInTheStatusLine) {
  Folders f;
  Write(f.dir / "m" / "A1.MEM", WithSamples("10:00:00"));
  WriteShortFile(f.dir / "m" / "X.MEM");
  WriteShortFile(f.dir / "m" / "Y.MEM");
  Form01 form(f.dir.path());
  form.Dir1(0).SetPath(f.dir / "m");
  const std::string status = form.StatusLine().caption();
  EXPECT_TRUE(
      status.starts_with("フォルダ内の 2 個のファイルを読めませんでした: " + platform::Utf8Of(f.dir / "m" / "X.MEM")))
      << status;
  EXPECT_NE(status.find("バイト"), std::string::npos) << status;  // the reason, in Japanese
  EXPECT_TRUE(StatusLineTip(form).starts_with(status)) << StatusLineTip(form);

  form.Dir1(1).SetPath(f.dir / "s");  // a folder without such files leaves the note
  EXPECT_EQ(form.StatusLine().caption(), status);
  form.File1(0).Click("A1.MEM");
  EXPECT_EQ(form.StatusLine().caption(), "");
}

// The window's own default prefix gets its folder when it is missing (a fresh Windows
// has no c:\temp); a prefix the user typed never does. A folder that cannot be made is
// said in the status line, and each pair fails for it as it would without the attempt.
TEST(Form01RunReport, CreatesTheDefaultOutputFolderOnlyForTheDefaultPrefix) {
  enum class Note { None, Created, CannotCreate };
  const struct {
    const char* name;
    bool typed;  // the user typed the prefix rather than keeping the default
    bool folder_exists;
    bool parent_exists;
    Note note;
  } cases[] = {
      {"default, missing", false, false, true, Note::Created},
      {"default, there", false, true, true, Note::None},
      {"typed, missing", true, false, true, Note::None},
      {"default, its parent missing", false, false, false, Note::CannotCreate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folders f;
    Write(f.dir / "m" / "A1.MEM", WithSamples("10:00:00"));
    Write(f.dir / "s" / "B1.MEM", WithSamples("10:00:00"));
    const fs::path folder = (c.parent_exists ? f.dir.path() : f.dir / "gone") / "temp";
    if (c.folder_exists) fs::create_directory(folder);
    const std::string prefix = platform::Utf8Of(folder / "") + "Σ";
    Form01 form(f.dir.path(), c.typed ? DefaultOutputPrefix() : prefix);
    form.Dir1(0).SetPath(f.dir / "m");
    form.Dir1(1).SetPath(f.dir / "s");
    if (c.typed) form.Text1().SetText(prefix);
    ASSERT_EQ(form.Text1().text(), prefix);
    form.Command4().Click();

    const bool written = c.folder_exists || c.note == Note::Created;
    EXPECT_EQ(fs::is_directory(folder), written);
    EXPECT_EQ(fs::exists(folder / platform::PathFromUtf8("ΣA1.MEM")), written);
    const std::string status = form.StatusLine().caption();
    const std::string created = " / 出力フォルダ " + platform::Utf8Of(folder) + " を作成しました";
    EXPECT_EQ(status.ends_with(created), c.note == Note::Created) << status;
    const std::string cannot = " / " + platform::Utf8Of(folder) + ": 出力フォルダを作成できません: ";
    EXPECT_EQ(status.find(cannot) != std::string::npos, c.note == Note::CannotCreate) << status;
    EXPECT_EQ(form.last_run_summary().failed, written ? 0 : 1);
  }
}

}  // namespace
}  // namespace memmerge::ui::testing
