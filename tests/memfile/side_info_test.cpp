/*
 * Tests ComputeSideInfo and ReadSideInfo. They turn header bytes into the panel's texts: model,
 * layout, samples and counts per division, date, time, rates, record time, and per-row channel
 * labels and ranges. The result is a SideRead whose outcome is Read, NotRecognised, Unusable or
 * CannotOpen, with a message when not Read. HeaderBlockCount is filled whenever the header could
 * be read, recognised or not. Compute builds bytes from a RecordingSpec and reads them as "T.MEM",
 * and the file tests use a temporary directory.
 */
#include "memfile/side_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "memfile/mem_writer.h"
#include "memfile/number_text.h"
#include "support/temp_dir.h"

namespace memmerge {
namespace {

SideRead Compute(const RecordingSpec& spec) { return ComputeSideInfo(BuildHeaderArea(spec), "T.MEM"); }

// The recording of the worked example: 100 samples per 1 ms division, 2500 samples.
RecordingSpec WorkedExample() {
  RecordingSpec spec;
  spec.total_samples = "2500";
  return spec;
}

// The rate is 100 samples per 1 ms division = 100 kHz. The record time is (2500 − 1) samples / 100
// kHz = 24.99 ms. An empty message marks a clean read.
TEST(SideInfo, WorkedExampleFillsEveryPanelValue) {
  const SideRead read = Compute(WorkedExample());
  ASSERT_EQ(read.outcome, SideReadOutcome::Read) << read.message;
  const SideInfo& info = read.info;
  EXPECT_EQ(info.Model, "8835");
  EXPECT_EQ(info.LayoutCode, 41);
  EXPECT_EQ(info.HeaderBlockCount, 18);
  EXPECT_EQ(info.SamplesPerDiv, "100");
  EXPECT_EQ(info.CountsPerDiv, "1600");
  EXPECT_EQ(info.StartDateText, "12/10/06(土)");  // 2012-10-06 was a Saturday
  EXPECT_EQ(info.StartTimeText, "10:00:00");
  EXPECT_EQ(info.TimePerDivText, std::string("1ms") + std::string(9, '\0'));  // all 12 bytes kept
  EXPECT_EQ(info.RecordLengthDiv, "25");
  EXPECT_EQ(info.TotalSamples, "2500");
  EXPECT_EQ(info.TotalSampleCount, 2500);
  EXPECT_EQ(info.SamplingRateKHz, "100");
  EXPECT_EQ(info.SamplingRateHz, 100000.0f);
  EXPECT_EQ(info.PretriggerPercent, "10");
  EXPECT_EQ(info.RecordTimeMs, "24.99");
  EXPECT_EQ(read.HeaderBlockCount, 18);
  EXPECT_TRUE(read.message.empty());
}

// The record time is (2500 − 1) / the shown kHz value, not the exact rate. For example, 5min gives
// 100 / 5 / 60 Hz ≈ 0.000333 kHz, shown as 0.0003, and 2499 / 0.0003 = 8330000. 3ms with 1 sample
// gives 0.3333 kHz and 2499 / 0.3333 = 7497.7497749775, written with 15 significant digits.
TEST(SideInfo, TimePerDivisionGivesRateAndRecordTime) {
  struct Case {
    const char* name;
    std::string time_per_div;
    std::string samples_per_div;
    std::string rate_khz;
    float rate_hz;
    std::string record_time_ms;  // of 2500 samples
  };
  const Case cases[] = {
      {"milliseconds", "1ms", "100", "100", 100000.0f, "24.99"},
      // The unit factor is single precision: 1/60 as a float, not as a double.
      {"minutes", "5min", "100", "0.0003", static_cast<float>(100.0 * (1.0 / 5.0) * static_cast<double>(1.0f / 60.0f)),
       "8330000"},
      {"microseconds", "500us", "100", "200", 200000.0f, "12.495"},
      {"fractional number", "2.5ms", "100", "40", 40000.0f, "62.475"},
      // Only the first three characters carry the number: 1000ms reads as 100 ms.
      {"number beyond three characters", "1000ms", "100", "1", 1000.0f, "2499"},
      {"seconds have factor 1", "1s", "100", "0.1", 100.0f, "24990"},
      {"blank-padded field", "10ms        ", "100", "10", 10000.0f, "249.9"},
      // The rate in kHz keeps four decimals: 1/3 kHz rounds to 0.3333.
      {"rate rounded to 0.0001 kHz", "3ms", "1", "0.3333", static_cast<float>(1.0 * (1.0 / 3.0) * 1000.0),
       "7497.7497749775"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSpec spec = WorkedExample();
    spec.time_per_div = c.time_per_div;
    spec.samples_per_div = c.samples_per_div;
    const SideRead read = Compute(spec);
    ASSERT_EQ(read.outcome, SideReadOutcome::Read) << read.message;
    EXPECT_EQ(read.info.SamplingRateKHz, c.rate_khz);
    EXPECT_EQ(read.info.SamplingRateHz, c.rate_hz);
    EXPECT_EQ(read.info.RecordTimeMs, c.record_time_ms);
  }
}

// For the three layout-41 models, SamplesPerDiv is just the stored field text "250".
TEST(SideInfo, ModelDecidesLayoutAndSamplesPerDivision) {
  struct Case {
    const char* model;
    std::int16_t layout;
    std::string samples_per_div;  // F10 is "250" in every row
  };
  const Case cases[] = {
      {"8807", 41, "250"},
      {"8835", 41, "250"},
      {"8841", 41, "250"},
      {"MR8880", 80, "100"},  // the MR8880 always samples 100 per division
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    RecordingSpec spec = WorkedExample();
    spec.model = c.model;
    spec.samples_per_div = "250";
    const SideRead read = Compute(spec);
    ASSERT_EQ(read.outcome, SideReadOutcome::Read) << read.message;
    EXPECT_EQ(read.info.Model, c.model);
    EXPECT_EQ(read.info.LayoutCode, c.layout);
    EXPECT_EQ(read.info.SamplesPerDiv, c.samples_per_div);
  }
}

// TotalSamples is written with the float NumberText, so 12345678 becomes "1.234568E+07", while
// TotalSampleCount stays exact. The record time follows the shown value: (12345680 − 1) / 100 kHz
// = 123456.79 ms.
TEST(SideInfo, TotalSamplesShownInSinglePrecisionButKeptExact) {
  RecordingSpec spec = WorkedExample();
  spec.total_samples = "12345678";
  const SideRead read = Compute(spec);
  ASSERT_EQ(read.outcome, SideReadOutcome::Read) << read.message;
  EXPECT_EQ(read.info.TotalSamples, "1.234568E+07");
  EXPECT_EQ(StrictNumberParse(read.info.TotalSamples), 12345680.0);
  EXPECT_EQ(read.info.TotalSampleCount, 12345678);
  // The record time is computed from the shown text, as the panel's reader would.
  EXPECT_EQ(read.info.RecordTimeMs, "123456.79");
}

TEST(SideInfo, FirstFourBlocksActiveRestOff) {
  RecordingSpec spec = WorkedExample();
  spec.channels = {{.slot = 0, .range = "500mV"},
                   {.slot = 1, .range = "1V"},
                   {.slot = 2, .range = "20mV"},
                   {.slot = 3, .range = "5V"}};  // slots 4-15 are written "HC" + "OFF"
  const SideRead read = Compute(spec);
  ASSERT_EQ(read.outcome, SideReadOutcome::Read) << read.message;
  const SideInfo& info = read.info;
  EXPECT_EQ(info.AnalogChannelCount, 4);
  const std::vector<std::string> ranges = {"500mV     ", "1V        ", "20mV      ", "5V        "};
  // Rows past the active channels show the filler label "ch--" and range "--". RangeTextByBlock is
  // indexed by block number, so row r is found at r + 1.
  for (int row = 0; row < kChannelSlots; ++row) {
    SCOPED_TRACE(row);
    if (row < 4) {
      EXPECT_EQ(info.AnalogChannelBlock[row], row + 1);
      EXPECT_EQ(info.ChannelLabel[row], "ch" + std::to_string(row + 1));
      EXPECT_EQ(info.RangeText[row], ranges[row]);  // all 10 bytes, for the merge
      EXPECT_EQ(info.RangeTextByBlock[row + 1], ranges[row]);
    } else {
      EXPECT_EQ(info.ChannelLabel[row], "ch--");
      EXPECT_EQ(info.RangeText[row], "--");
    }
  }
}

// Rows fill in block order while each label takes the channel's own number field. Slot 4 is block
// 5 but its number "07" gives "ch7", and "2 " gives "ch2". Blocks with no active channel, here 1
// (other kind) and 4 (off), map to an empty range.
TEST(SideInfo, ChannelsThatAreNotContiguousFillRowsInOrder) {
  RecordingSpec spec = WorkedExample();
  spec.channels = {
      {.slot = 0, .kind = "XX"},                     // another kind of block: inactive
      {.slot = 1, .number = "2 ", .range = "1V"},    // block 2
      {.slot = 3, .off = true},                      // switched off
      {.slot = 4, .number = "07", .range = "2V"},    // block 5, number with a leading zero
      {.slot = 9, .number = "10", .range = "50mV"},  // block 10, after a gap
  };
  const SideRead read = Compute(spec);
  ASSERT_EQ(read.outcome, SideReadOutcome::Read) << read.message;
  const SideInfo& info = read.info;
  ASSERT_EQ(info.AnalogChannelCount, 3);
  EXPECT_EQ(info.AnalogChannelBlock[0], 2);
  EXPECT_EQ(info.AnalogChannelBlock[1], 5);
  EXPECT_EQ(info.AnalogChannelBlock[2], 10);
  EXPECT_EQ(info.ChannelLabel[0], "ch2");
  EXPECT_EQ(info.ChannelLabel[1], "ch7");
  EXPECT_EQ(info.ChannelLabel[2], "ch10");
  EXPECT_EQ(info.RangeText[0], "1V        ");
  EXPECT_EQ(info.RangeText[1], "2V        ");
  EXPECT_EQ(info.RangeText[2], "50mV      ");
  for (int row = 3; row < kChannelSlots; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(info.ChannelLabel[row], "ch--");
    EXPECT_EQ(info.RangeText[row], "--");
  }
  // The merge finds each active channel's range by its block number.
  EXPECT_EQ(info.RangeTextByBlock[2], "1V        ");
  EXPECT_EQ(info.RangeTextByBlock[5], "2V        ");
  EXPECT_EQ(info.RangeTextByBlock[10], "50mV      ");
  EXPECT_EQ(info.RangeTextByBlock[1], "");
  EXPECT_EQ(info.RangeTextByBlock[4], "");
}

// These are the same failing steps as for the parsed header. The SideRead still reports the 20
// header blocks it read before failing, together with the Unusable outcome.
TEST(SideInfo, LaterStepsThatFailMakeTheFileUnusable) {
  struct Case {
    const char* name;
    std::function<void(RecordingSpec&)> patch;
    std::string message;
  };
  const Case cases[] = {
      {"time per division of 0", [](RecordingSpec& s) { s.time_per_div = "0ms"; },
       "T.MEM: unusable recording: time per division \"0ms\" has no number"},
      {"time per division without number", [](RecordingSpec& s) { s.time_per_div = "ms"; },
       "T.MEM: unusable recording: time per division \"ms\" has no number"},
      {"rate rounds to 0 kHz",
       [](RecordingSpec& s) {
         s.samples_per_div = "1";
         s.time_per_div = "100min";
       },
       "T.MEM: unusable recording: sampling rate 0 kHz gives no record time"},
      {"total samples beyond 32 bits", [](RecordingSpec& s) { s.total_samples = "1E40"; },
       "T.MEM: unusable recording: total samples \"1E40\" is not a count that fits 32 bits"},
      {"samples per division too large to hold", [](RecordingSpec& s) { s.samples_per_div = "1E400"; },
       "T.MEM: unusable recording: field F10 \"1E400\" is not a number that can be held"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSpec spec = WorkedExample();
    spec.header_block_count = "20";
    c.patch(spec);
    const SideRead read = Compute(spec);
    EXPECT_EQ(read.outcome, SideReadOutcome::Unusable);
    EXPECT_EQ(read.message, c.message);
    EXPECT_EQ(read.HeaderBlockCount, 20);
  }
}

// The signature check fails, but the header block count read from the same bytes is still
// returned.
TEST(SideInfo, UnrecognisedFileStillGivesItsHeaderBlockCount) {
  RecordingSpec spec = WorkedExample();
  spec.signature = "XX";
  spec.header_block_count = "20";
  const SideRead read = Compute(spec);
  EXPECT_EQ(read.outcome, SideReadOutcome::NotRecognised);
  EXPECT_EQ(read.HeaderBlockCount, 20);
  EXPECT_EQ(read.message, "T.MEM: not a recognised recording: signature \"XX\" is not \"HW\"");
}

// With no file opened, nothing was read, so HeaderBlockCount stays empty.
TEST(SideInfo, NamesThatOpenNoFileCannotBeOpened) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir / "D.MEM");
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string reason;
  };
  const Case cases[] = {
      {"missing file", dir / "MISSING.MEM", "cannot open: No such file or directory"},
      {"directory", dir / "D.MEM", "cannot open: is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SideRead read = ReadSideInfo(c.path);
    EXPECT_EQ(read.outcome, SideReadOutcome::CannotOpen);
    EXPECT_EQ(read.message, c.path.string() + ": " + c.reason);
    EXPECT_FALSE(read.HeaderBlockCount.has_value());
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "MISSING.MEM"));  // reading never creates
}

// ReadSideInfo reads only the header, so a data section shorter than the claimed 12345678 samples
// does not stop the read.
TEST(SideInfo, ReadsOnlyTheHeaderOfAFileWithoutItsDataSection) {
  testing::TempDir dir;
  RecordingSpec spec = WorkedExample();
  spec.total_samples = "12345678";  // far more than the file holds
  ASSERT_TRUE(WriteRecording(dir / "A.MEM", spec));
  const SideRead read = ReadSideInfo(dir / "A.MEM");
  ASSERT_EQ(read.outcome, SideReadOutcome::Read) << read.message;
  EXPECT_EQ(read.info.TotalSampleCount, 12345678);
}

// The time text is cut at the first NUL and then trimmed of blanks. The range text keeps what
// follows an inner NUL and drops any trailing mix of blanks and NULs.
TEST(SideInfo, ShownTextsDropFillers) {
  struct Case {
    const char* name;
    std::string stored;
    std::string time_per_div;  // ShownTimePerDiv
    std::string range;         // ShownRangeText
  };
  const Case cases[] = {
      {"NUL-filled", std::string("1ms\0\0\0\0\0\0\0\0\0", 12), "1ms", "1ms"},
      {"blank-filled", "500us       ", "500us", "500us"},
      {"blank inside kept", "5 min       ", "5 min", "5 min"},
      {"text after the first NUL", std::string("2.5ms\0junk  ", 12), "2.5ms", std::string("2.5ms\0junk", 10)},
      {"blanks then NULs", std::string("5V  \0\0", 6), "5V", "5V"},
      {"NULs then blanks", std::string("5V\0\0  ", 6), "5V", "5V"},
      {"empty", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShownTimePerDiv(c.stored), c.time_per_div);
    EXPECT_EQ(ShownRangeText(c.stored), c.range);
  }
}

}  // namespace
}  // namespace memmerge
