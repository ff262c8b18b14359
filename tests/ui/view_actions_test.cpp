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
  const RecordingSpec spec = WithSamples("10:00:00");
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
  // The whole status text first, which the line may cut, then what a double click shows.
  EXPECT_EQ(StatusLineTip(form), "変換終了: 合成 1 件、相手なし 0 件、失敗 0 件\nダブルクリックで波形表示: ΣA1.MEM");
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

// Centred over the end button, inside the work area wherever it fits.
TEST(ViewActions, PreviewOpensOverTheEndButtonInsideTheWorkArea) {
  const PixelRect screen{0, 0, 1920, 1040};
  const struct {
    const char* name;
    PixelRect button;
    int width, height;
    PixelRect work_area;
    std::pair<int, int> expected;
  } cases[] = {
      {"room all round", {800, 500, 120, 30}, 600, 400, screen, {560, 315}},
      {"the window at the screen's corner", {256, 428, 121, 33}, 1200, 800, screen, {0, 44}},
      {"against the right and bottom edges", {1850, 1000, 60, 30}, 600, 400, screen, {1320, 640}},
      {"larger than the work area", {800, 500, 120, 30}, 3000, 2000, screen, {0, 0}},
      {"a work area that does not start at 0", {-900, 300, 120, 30}, 600, 400, {-1280, 40, 1280, 984}, {-1140, 115}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PreviewTopLeft(c.button, c.width, c.height, c.work_area), c.expected);
  }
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
