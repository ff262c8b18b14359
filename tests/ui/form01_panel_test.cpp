// Selecting a file into a side: the recording information panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "form_test_support.h"
#include "memfile/recording_header.h"
#include "support/temp_dir.h"
#include "ui/form01.h"

namespace memmerge::ui {
namespace {

using testing::Recording;
using testing::Write;

// Four active channels in blocks 1-4, the rest switched off.
RecordingSpec FourChannels() {
  // Slots 0 to 3 are active with these ranges. The tests expect them on rows 0 to 3 of each side.
  RecordingSpec spec = Recording();
  spec.channels = {{.slot = 0, .range = "500mV"},
                   {.slot = 1, .range = "1V"},
                   {.slot = 2, .range = "20mV"},
                   {.slot = 3, .range = "5V"}};
  return spec;
}

// A recording the header reader cannot use: recognised, but with no time per division.
RecordingSpec Unusable() {
  RecordingSpec spec = Recording();
  spec.header_block_count = "20";
  spec.time_per_div = "0ms";
  return spec;
}

// Opens, but is no recording of a supported recorder.
RecordingSpec Unrecognised() {
  // The error text shows the signature a supported recorder writes, "HW", against this file's
  // "XX".
  RecordingSpec spec = Recording();
  spec.header_block_count = "20";
  spec.signature = "XX";
  return spec;
}

// Writes a usable file (A), an unusable one (U), an unrecognised one (X) and a directory named
// D.MEM. The form is built over that folder afterwards.
class Form01Panel : public ::testing::Test {
 protected:
  Form01Panel() {
    Write(dir_ / "A.MEM", FourChannels());
    Write(dir_ / "U.MEM", Unusable());
    Write(dir_ / "X.MEM", Unrecognised());
    std::filesystem::create_directory(dir_ / "D.MEM");
    form_ = std::make_unique<Form01>(dir_.path());
  }

  Form01& form() { return *form_; }
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }

 private:
  memmerge::testing::TempDir dir_;
  // form_ is declared after dir_, so it is destroyed first, before the temporary directory goes.
  std::unique_ptr<Form01> form_;
};

TEST_F(Form01Panel, SelectionFillsTheSidesPanel) {
  for (int s = 0; s < kSides; ++s) {
    SCOPED_TRACE(s);
    // Setting a side's InFileName caption is the selection: it reads the file and fills that
    // side's labels. Label15 takes 4 indices per side, Label26 2, and Label12 and Label14 16 each.
    form().InFileName(s).SetCaption("A.MEM");
    ASSERT_FALSE(form().last_read_error(s)) << EnglishText(*form().last_read_error(s));
    EXPECT_EQ(form().Label28(s).caption(), "8835");
    EXPECT_EQ(form().Label15(4 * s).caption(), "12/10/06(土)");
    EXPECT_EQ(form().Label15(4 * s + 1).caption(), "10:00:00");
    EXPECT_EQ(form().Label15(4 * s + 2).caption(), "1ms");  // shown without its NULs
    EXPECT_EQ(form().Label15(4 * s + 3).caption(), "25");
    EXPECT_EQ(form().T_Div(s).caption(), "100");
    EXPECT_EQ(form().V_Div(s).caption(), "1600");
    // 25 divisions (Label15(4s+3)) times 100 samples per division (T_Div) give the 2500 shown
    // here.
    EXPECT_EQ(form().LabASn(s).caption(), "2500");
    EXPECT_EQ(form().Label21(s).caption(), "100");
    EXPECT_EQ(form().Label26(2 * s).caption(), "10");
    // 24.99 equals (2500 − 1) samples at 100000 Hz, in milliseconds.
    EXPECT_EQ(form().Label26(2 * s + 1).caption(), "24.99");

    const std::vector<std::string> ranges = {"500mV", "1V", "20mV", "5V"};
    for (int row = 0; row < kChannelRows; ++row) {
      SCOPED_TRACE(row);
      const int index = 16 * s + row;
      // Rows after the four active channels show "ch--" and "--" and are disabled.
      EXPECT_EQ(form().Label12(index).caption(), row < 4 ? "ch" + std::to_string(row + 1) : "ch--");
      EXPECT_EQ(form().Label14(index).caption(), row < 4 ? ranges[row] : "--");  // no trailing blanks
      EXPECT_EQ(form().Label14(index).enabled(), row < 4);
    }

    // The side holds the recording it shows.
    ASSERT_TRUE(form().shown_recording(s));
    const RecordingHeader& shown = *form().shown_recording(s);
    // FourChannels keeps the default header block count of 18 from Recording().
    EXPECT_EQ(shown.HeaderBlockCount, 18);
    EXPECT_EQ(shown.AnalogChannelCount(), 4);
    EXPECT_EQ(shown.SamplingRateHz, 100000.0f);
    EXPECT_EQ(shown.TotalSampleCount, 2500);
  }
}

TEST_F(Form01Panel, SelectionLeavesTheOtherSideAlone) {
  form().InFileName(1).SetCaption("A.MEM");
  EXPECT_EQ(form().Label28(0).caption(), "----");
  EXPECT_EQ(form().Label15(0).caption(), "");
  EXPECT_EQ(form().Label14(0).caption(), "");
  // Side 0 keeps its start captions: "----", empty texts, and "ch2" on row 1.
  EXPECT_EQ(form().Label12(1).caption(), "ch2");
  EXPECT_FALSE(form().shown_recording(0));
}

// Slot 0 has an unknown kind and slot 3 is off, so only slots 1, 4 and 9 fill rows 0 to 2. Each
// label comes from the channel number with its trailing blank removed ("2 " gives ch2).
TEST_F(Form01Panel, ChannelsThatAreNotContiguousFillTheFirstRows) {
  RecordingSpec spec = Recording();
  spec.channels = {{.slot = 0, .kind = "XX"},
                   {.slot = 1, .number = "2 ", .range = "1V"},
                   {.slot = 3, .off = true},
                   {.slot = 4, .number = "7 ", .range = "2V"},
                   {.slot = 9, .number = "10", .range = "50mV"}};
  Write(path("N.MEM"), spec);
  form().InFileName(1).SetCaption("N.MEM");
  const std::vector<std::string> labels = {"ch2", "ch7", "ch10"};
  const std::vector<std::string> ranges = {"1V", "2V", "50mV"};
  for (int row = 0; row < kChannelRows; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(form().Label12(16 + row).caption(), row < 3 ? labels[row] : "ch--");
    EXPECT_EQ(form().Label14(16 + row).caption(), row < 3 ? ranges[row] : "--");
    EXPECT_EQ(form().Label14(16 + row).enabled(), row < 3);
  }
  // The header keeps the range padded with blanks, while the label shows it without them.
  EXPECT_EQ(form().shown_recording(1)->Channels[2].RangeText, "50mV      ");
}

TEST_F(Form01Panel, SelectingTheSameNameReadsTheFileAgain) {
  form().InFileName(0).SetCaption("A.MEM");
  RecordingSpec changed = FourChannels();
  changed.model = "MR8880";
  changed.header_block_count = "19";
  Write(path("A.MEM"), changed);
  // Setting a caption that has not changed must still read the file again, so the rewritten header
  // shows.
  form().InFileName(0).SetCaption("A.MEM");
  EXPECT_EQ(form().Label28(0).caption(), "MR8880");
  EXPECT_EQ(form().shown_recording(0)->Format, WordFormat::Offset8192);
  EXPECT_EQ(form().shown_recording(0)->HeaderBlockCount, 19);
}

TEST_F(Form01Panel, UnrecognisedFileKeepsThePanel) {
  form().InFileName(0).SetCaption("A.MEM");
  // The window is captured before Command4 is disabled. If the two states are equal, the selection
  // of X.MEM has enabled it again.
  auto window = testing::WindowState(form());
  form().Command4().SetEnabled(false);

  form().InFileName(0).SetCaption("X.MEM");
  ASSERT_TRUE(form().last_read_error(0));
  EXPECT_EQ(EnglishText(*form().last_read_error(0)),
            path("X.MEM").string() + ": not a recognised recording: signature \"XX\" is not \"HW\"");
  ASSERT_TRUE(form().shown_recording(0));
  EXPECT_EQ(form().shown_recording(0)->HeaderBlockCount, 18);
  // Only the name differs on the window; the file still enables the start button.
  auto after = testing::WindowState(form());
  for (auto* state : {&window, &after}) {
    // Only the file name line of side 0 may differ, so it is dropped from both states.
    std::erase_if(*state, [](const std::string& line) { return line.starts_with("InFileName(0)"); });
  }
  EXPECT_EQ(after, window);
}

// Left as it was, the panel would show the previous file's values under this file's
// name: the side is cleared as for a file that cannot be opened, and the status line says
// why, in Japanese.
TEST_F(Form01Panel, UnusableFileClearsTheSideAndSaysWhy) {
  form().InFileName(0).SetCaption("A.MEM");
  form().Command4().SetEnabled(false);

  form().InFileName(0).SetCaption("U.MEM");
  ASSERT_TRUE(form().last_read_error(0));
  EXPECT_EQ(EnglishText(*form().last_read_error(0)),
            path("U.MEM").string() + ": unusable recording: time per division \"0ms\" has no number");
  EXPECT_FALSE(form().shown_recording(0));
  for (const Label* label : {&form().Label15(0), &form().Label15(1), &form().Label15(2), &form().Label15(3),
                             &form().T_Div(0), &form().V_Div(0), &form().LabASn(0), &form().Label28(0),
                             &form().Label21(0), &form().Label26(0), &form().Label26(1), &form().Label14(0)}) {
    EXPECT_EQ(label->caption(), "") << label->display_name();
  }
  EXPECT_EQ(form().Label12(0).caption(), "ch1");  // channel labels stay
  EXPECT_EQ(form().StatusLine().caption(),
            path("U.MEM").string() + ": この波形ファイルは使えません: 時間軸(/DIV) \"0ms\" に数値がありません");
  // Command4 was disabled before, so being enabled here means the unusable file still enabled it.
  EXPECT_TRUE(form().Command4().enabled());  // the file opened

  // A usable file takes the reason away again.
  form().InFileName(0).SetCaption("A.MEM");
  // The status line is emptied and the panel is filled from A.MEM again.
  EXPECT_EQ(form().StatusLine().caption(), "");
  EXPECT_EQ(form().Label28(0).caption(), "8835");
}

// An empty name, a missing file and a directory each give a CannotOpen error. The side's texts are
// emptied, while its channel labels and their enabled states are kept.
TEST_F(Form01Panel, NameThatOpensNoFileEmptiesTheTextsAndKeepsTheChannelLabels) {
  struct Case {
    const char* name;
    const char* file;
    std::string message;
  };
  const Case cases[] = {
      {"cleared name", "", "slave: no file selected"},
      {"no such file", "MISSING.MEM", path("MISSING.MEM").string() + ": cannot open: No such file or directory"},
      {"a directory", "D.MEM", path("D.MEM").string() + ": cannot open: is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form().InFileName(1).SetCaption("A.MEM");
    form().Command4().SetEnabled(false);

    form().InFileName(1).SetCaption(c.file);
    ASSERT_TRUE(form().last_read_error(1));
    EXPECT_EQ(form().last_read_error(1)->kind, ErrorKind::CannotOpen);
    EXPECT_EQ(EnglishText(*form().last_read_error(1)), c.message);
    for (const Label* label : {&form().Label15(4), &form().Label15(5), &form().Label15(6), &form().Label15(7),
                               &form().T_Div(1), &form().V_Div(1), &form().LabASn(1), &form().Label28(1),
                               &form().Label21(1), &form().Label26(2), &form().Label26(3)}) {
      EXPECT_EQ(label->caption(), "") << label->display_name();
    }
    for (int row = 0; row < kChannelRows; ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(form().Label14(16 + row).caption(), "");
      EXPECT_EQ(form().Label14(16 + row).enabled(), row < 4);  // enabled states stay
      EXPECT_EQ(form().Label12(16 + row).caption(), row < 4 ? "ch" + std::to_string(row + 1) : "ch--");
    }
    EXPECT_FALSE(form().shown_recording(1));
    EXPECT_EQ(form().StatusLine().caption(), "");  // no word for a file that is not there
    // Command4 was disabled before the selection and stays disabled.
    EXPECT_FALSE(form().Command4().enabled());     // not touched
    // Selecting a missing file must not create it.
    EXPECT_FALSE(std::filesystem::exists(path("MISSING.MEM")));
  }
}

// The start button is enabled only when the file opens, the output prefix is not empty, and no
// merge is running. An unrecognised or unusable file still counts as opened.
TEST_F(Form01Panel, SelectionEnablesTheStartButtonWhenNameAndOutputPrefixAreThere) {
  struct Case {
    const char* name;
    const char* file;
    const char* prefix;
    bool merge_running;
    bool enabled;
  };
  const Case cases[] = {
      {"usable file", "A.MEM", "c:\\temp\\Σ", false, true},
      {"unrecognised file", "X.MEM", "c:\\temp\\Σ", false, true},
      {"unusable file", "U.MEM", "c:\\temp\\Σ", false, true},
      {"empty output prefix", "A.MEM", "", false, false},
      {"during a merge run", "A.MEM", "c:\\temp\\Σ", true, false},
      {"file that cannot be opened", "MISSING.MEM", "c:\\temp\\Σ", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form().Text1().SetText(c.prefix);
    form().SetMergeRunning(c.merge_running);
    // The button is disabled first, so only the selection can enable it.
    form().Command4().SetEnabled(false);
    form().InFileName(0).SetCaption(c.file);
    EXPECT_EQ(form().Command4().enabled(), c.enabled);
  }
}

}  // namespace
}  // namespace memmerge::ui
