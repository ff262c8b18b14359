#include "ui/view_actions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/platform/platform.h"
#include "form_test_support.h"
#include "support/temp_dir.h"

namespace memmerge::ui::testing {
namespace {

namespace fs = std::filesystem;
using memmerge::testing::TempDir;

TEST(ViewActions, PreviewCaptionNamesTheFileWithoutItsDirectory) {
  EXPECT_EQ(PreviewCaption(fs::path("/data/測定") / "WAVE0001.MEM"), "波形表示 - WAVE0001.MEM");
  EXPECT_EQ(PreviewCaption(platform::PathFromUtf8("ΣWAVE0002.MEM")), "波形表示 - ΣWAVE0002.MEM");
}

// The status line offers the last merged file, and nothing before a merge wrote one;
// the tip and the double click always name the same file.
TEST(ViewActions, StatusLineOffersTheLastMergedFile) {
  TempDir dir;
  fs::create_directories(dir / "m");
  fs::create_directories(dir / "s");
  fs::create_directories(dir / "out");
  RecordingSpec spec = Recording("10:00:00");
  spec.total_samples.clear();
  spec.samples = 5;
  Write(dir / "m" / "A1.MEM", spec);
  Write(dir / "s" / "B1.MEM", spec);
  Form01 form(dir.path());
  EXPECT_EQ(StatusLineTip(form), "");
  EXPECT_EQ(StatusLinePreview(form), std::nullopt);

  form.Dir1(0).SetPath(dir / "m");
  form.Dir1(1).SetPath(dir / "s");
  form.Text1().SetText((dir / "out").string() + "/Σ");
  form.Command4().Click();
  ASSERT_EQ(form.last_merged_file(), dir / "out/ΣA1.MEM");
  EXPECT_EQ(StatusLineTip(form), "ダブルクリックで波形表示: ΣA1.MEM");
  EXPECT_EQ(StatusLinePreview(form), dir / "out/ΣA1.MEM");
}

TEST(ViewActions, SelectedFileAndFileListOpenFilesOfTheSidesDirectory) {
  TempDir dir;
  fs::create_directories(dir / "m");
  fs::create_directories(dir / "s");
  // The model's names are UTF-8; a path of one is the platform's to make.
  const fs::path japanese = platform::PathFromUtf8("測定1.MEM");
  Write(dir / "m" / japanese, Recording());
  Form01 form(dir.path());
  form.Dir1(0).SetPath(dir / "m");
  form.Dir1(1).SetPath(dir / "s");
  EXPECT_EQ(SelectedFilePreview(form, 0), std::nullopt) << "no file selected yet";
  EXPECT_EQ(SelectedFilePreview(form, 1), std::nullopt);

  form.File1(0).Click("測定1.MEM");
  EXPECT_EQ(SelectedFilePreview(form, 0), dir / "m" / japanese);
  EXPECT_EQ(SelectedFilePreview(form, 1), std::nullopt) << "the other side keeps its own";
  EXPECT_EQ(FileListPreview(form, 1, "B.MEM"), dir / "s" / "B.MEM");
}

TEST(ViewActions, EachDriveListStandsOnItsSidesDrive) {
  TempDir dir;
  fs::create_directories(dir / "m");
  fs::create_directories(dir / "s");
  Form01 form(dir.path());
  form.Dir1(0).SetPath(dir / "m");
  form.Dir1(1).SetPath(dir / "s");
  // Two mounts, one under each side.
  const std::vector<fs::path> drives = {dir / "m", dir / "s"};
  SetUpDriveLists(form, drives);
  for (int s = 0; s < kSides; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(form.Drive1(s).drives(), drives);
  }
  EXPECT_EQ(form.Drive1(0).drive(), dir / "m");
  EXPECT_EQ(form.Drive1(1).drive(), dir / "s");
}

}  // namespace
}  // namespace memmerge::ui::testing
