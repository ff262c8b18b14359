/*
 * Tests the merge run that a click on Command4 starts. Each test builds a master folder, a slave
 * folder and an output folder in a temporary directory, points the form at them, and sets the
 * output prefix in Text1. MergeRunHooks::process_pending_events lets a test look at the window
 * between master files. The tests cover the locked controls, the output files, the summary on the
 * status line, the last merged file, ending the program during a run, and empty catalogues.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "form_test_support.h"
#include "support/temp_dir.h"
#include "ui/form01.h"

namespace memmerge::ui::testing {
namespace {

namespace fs = std::filesystem;
using memmerge::testing::TempDir;

// Master files A1 (10:00:00) and A2 (10:00:03) and slave file B1 (10:00:01). The first test
// expects both masters to be merged with this one slave. The output folder has to exist before the
// run writes into it.
struct Sides {
  TempDir dir;
  Sides() {
    fs::create_directories(dir / "m");
    fs::create_directories(dir / "s");
    fs::create_directories(dir / "out");
    Write(dir / "m" / "A1.MEM", WithSamples("10:00:00"));
    Write(dir / "m" / "A2.MEM", WithSamples("10:00:03"));
    Write(dir / "s" / "B1.MEM", WithSamples("10:00:01"));
  }
};

TEST(Form01Command4, RunsTheMergeWithTheWindowLockedAndShowsTheSummary) {
  Sides sides;
  Form01 form(sides.dir.path());
  form.Dir1(0).SetPath(sides.dir / "m");
  form.Dir1(1).SetPath(sides.dir / "s");
  // The prefix is put in front of each master file name, so "out/Σ" and "A1.MEM" give the
  // out/ΣA1.MEM that the test checks afterwards.
  form.Text1().SetText((sides.dir / "out").string() + "/Σ");

  int events = 0;
  Form01::MergeRunHooks hooks;
  // With two master files the hook runs twice, which is the count of 2 checked after the run.
  hooks.process_pending_events = [&] {
    ++events;
    // Between master files the start button, the navigation and the settings stay
    // locked: the run read the settings when it started.
    EXPECT_FALSE(form.Command4().enabled());
    EXPECT_FALSE(form.Command1().enabled());
    for (int s = 0; s < 2; ++s) {
      EXPECT_FALSE(form.Drive1(s).enabled());
      EXPECT_FALSE(form.Dir1(s).enabled());
      EXPECT_FALSE(form.File1(s).enabled());
    }
    EXPECT_FALSE(form.Text1().enabled());
    EXPECT_FALSE(form.Text4().enabled());
    EXPECT_FALSE(form.Check1().enabled());
    EXPECT_FALSE(form.Check2(0).enabled());
    EXPECT_FALSE(form.Check2(31).enabled());
    EXPECT_EQ(form.mouse_pointer(), kHourglass);
    EXPECT_TRUE(form.merge_running());
    form.Command4().Click();  // a click on the disabled button starts no second run
  };
  form.SetMergeRunHooks(hooks);
  form.Command4().Click();

  // After the run every control is unlocked again and the pointer is back to the default.
  EXPECT_EQ(events, 2);
  EXPECT_TRUE(fs::exists(sides.dir / "out/ΣA1.MEM"));
  EXPECT_TRUE(fs::exists(sides.dir / "out/ΣA2.MEM"));
  EXPECT_TRUE(form.Command4().enabled());
  EXPECT_TRUE(form.Command1().enabled());
  EXPECT_TRUE(form.File1(0).enabled());
  EXPECT_TRUE(form.Text4().enabled());
  EXPECT_TRUE(form.Check2(31).enabled());
  EXPECT_EQ(form.mouse_pointer(), kDefaultPointer);
  EXPECT_FALSE(form.merge_running());
  // The panels show the last pair.
  EXPECT_EQ(form.InFileName(0).caption(), "A2.MEM");
  EXPECT_EQ(form.InFileName(1).caption(), "B1.MEM");
  EXPECT_EQ(form.Label15(1).caption(), "10:00:03");
  // The summary gives the counts of merged, unmatched and failed pairs: 2, 0 and 0 here.
  EXPECT_EQ(form.StatusLine().caption(), "変換終了: 合成 2 件、相手なし 0 件、失敗 0 件");
}

// A2 is rewritten with a time per division of "0ms", which has no number. A1 still merges, so the
// counts are 1, 0 and 1. The failed file's name, path and Japanese reason follow the counts after
// " / 失敗: ".
TEST(Form01Command4, StatusLineNamesTheLastFailure) {
  Sides sides;
  RecordingSpec bad = WithSamples("10:00:03");
  bad.time_per_div = "0ms";
  Write(sides.dir / "m" / "A2.MEM", bad);
  Form01 form(sides.dir.path());
  form.Dir1(0).SetPath(sides.dir / "m");
  form.Dir1(1).SetPath(sides.dir / "s");
  form.Text1().SetText((sides.dir / "out").string() + "/");
  form.Command4().Click();
  EXPECT_EQ(form.StatusLine().caption(),
            "変換終了: 合成 1 件、相手なし 0 件、失敗 1 件 / 失敗: A2.MEM: " + (sides.dir / "m" / "A2.MEM").string() +
                ": この波形ファイルは使えません: 時間軸(/DIV) \"0ms\" に数値がありません");
  EXPECT_EQ(form.last_run_summary().failed, 1);
}

// The observer records last_merged_file each time the status line changes. Its last entry shows
// that the file is already set when the summary appears.
TEST(Form01Command4, KeepsTheLastMergedFileForItsPreview) {
  Sides sides;
  RecordingSpec bad = WithSamples("10:00:03");
  bad.time_per_div = "0ms";
  Write(sides.dir / "m" / "A2.MEM", bad);
  Form01 form(sides.dir.path());
  form.Dir1(0).SetPath(sides.dir / "m");
  form.Dir1(1).SetPath(sides.dir / "s");
  form.Text1().SetText((sides.dir / "out").string() + "/Σ");
  // A view that offers the preview when the summary appears finds the file known.
  std::vector<fs::path> known_with_summary;
  form.StatusLine().Observe([&] { known_with_summary.push_back(form.last_merged_file()); });

  form.Command4().Click();
  // The failed pair came last: the file offered is the last one written.
  EXPECT_EQ(form.last_merged_file(), sides.dir / "out/ΣA1.MEM");
  ASSERT_FALSE(known_with_summary.empty());
  EXPECT_EQ(known_with_summary.back(), sides.dir / "out/ΣA1.MEM");

  // A second run that pairs nothing leaves last_merged_file empty instead of keeping the first
  // run's file.
  form.Text4().SetText("-1");  // pairs nothing
  form.Command4().Click();
  EXPECT_EQ(form.last_merged_file(), fs::path());
}

// Check1 is set, so a master file is deleted after it has been merged. The hook clicks Command5 at
// the first pause, and the run stops before A2.
TEST(Form01Command4, EndingTheProgramDuringARunStopsItBeforeTheNextMasterFile) {
  Sides sides;
  Form01 form(sides.dir.path());
  form.Dir1(0).SetPath(sides.dir / "m");
  form.Dir1(1).SetPath(sides.dir / "s");
  form.Text1().SetText((sides.dir / "out").string() + "/Σ");
  form.Check1().SetValue(1);
  Form01::MergeRunHooks hooks;
  hooks.process_pending_events = [&] { form.Command5().Click(); };
  form.SetMergeRunHooks(hooks);
  form.Command4().Click();

  EXPECT_TRUE(form.end_requested());
  EXPECT_TRUE(fs::exists(sides.dir / "out/ΣA1.MEM"));
  EXPECT_FALSE(fs::exists(sides.dir / "out/ΣA2.MEM"));
  // The slave would have been deleted once the walk left it; the walk never did.
  EXPECT_FALSE(fs::exists(sides.dir / "m" / "A1.MEM"));
  EXPECT_TRUE(fs::exists(sides.dir / "s" / "B1.MEM"));
  EXPECT_EQ(form.last_run_summary().merged, 1);
}

// A form built without a directory has empty catalogues. The run ends at once and leaves the
// window unlocked, with nothing merged.
TEST(Form01Command4, EmptyCataloguesEndTheRunAtOnce) {
  Form01 form;
  form.Command4().Click();
  EXPECT_TRUE(form.Command4().enabled());
  EXPECT_EQ(form.mouse_pointer(), kDefaultPointer);
  EXPECT_EQ(form.last_run_summary().merged, 0);
}

}  // namespace
}  // namespace memmerge::ui::testing
