/*
 * Checks the strings that PanelTextsOf derives from a parsed header for the window's panel. Each
 * test builds a header area from a RecordingSpec and parses it under the name T.MEM. It then
 * compares the resulting texts for varied time-per-division fields, models, total sample counts
 * and channel blocks. The sampling rate and record time are derived values, so their cases carry
 * worked numbers.
 */
#include "memfile/recording_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memfile/mem_writer.h"
#include "memfile/number_text.h"
#include "ui/panel_texts.h"

namespace memmerge {
namespace {

// Builds only the header area, so no data section is needed to test the derived texts.
Result<RecordingHeader> Compute(const RecordingSpec& spec) {
  return ParseRecordingHeader(BuildHeaderArea(spec), "T.MEM");
}

// What the window's panel shows of a recording: the header's values as texts.
ui::PanelTexts Texts(const RecordingHeader& header) { return ui::PanelTextsOf(header); }

// The recording of the worked example: 100 samples per 1 ms division, 2500 samples.
RecordingSpec WorkedExample() {
  RecordingSpec spec;
  spec.total_samples = "2500";
  return spec;
}

TEST(PanelTexts, WorkedExampleFillsEveryPanelValue) {
  const auto read = Compute(WorkedExample());
  ASSERT_TRUE(read) << EnglishText(read.error());
  const ui::PanelTexts texts = Texts(*read);
  const ui::PanelTexts& info = texts;
  EXPECT_EQ(info.Model, "8835");
  EXPECT_EQ(info.SamplesPerDiv, "100");
  EXPECT_EQ(info.CountsPerDiv, "1600");
  EXPECT_EQ(info.StartDateText, "12/10/06(土)");  // 2012-10-06 was a Saturday
  EXPECT_EQ(info.StartTimeText, "10:00:00");
  EXPECT_EQ(info.TimePerDiv, "1ms");
  EXPECT_EQ(info.RecordLengthDiv, "25");
  EXPECT_EQ(info.TotalSamples, "2500");
  EXPECT_EQ(info.SamplingRateKHz, "100");
  EXPECT_EQ(info.PretriggerPercent, "10");
  // 24.99 is (2500 - 1) sample intervals divided by the 100 kHz rate. The record time counts the
  // gaps between samples, not the samples.
  EXPECT_EQ(info.RecordTimeMs, "24.99");
}

TEST(PanelTexts, TimePerDivisionGivesRateAndRecordTime) {
  struct Case {
    const char* name;
    std::string time_per_div;
    std::string samples_per_div;
    std::string rate_khz;
    std::string record_time_ms;  // of 2500 samples
  };
  // Record time is (2500 - 1) divided by the rounded rate. For 5min, 100 samples per 300000 ms is
  // about 0.000333 kHz, which rounds to 0.0003. Then 2499 / 0.0003 gives 8330000 rather than
  // 7497000.
  const Case cases[] = {
      {"milliseconds", "1ms", "100", "100", "24.99"},
      {"minutes", "5min", "100", "0.0003", "8330000"},
      {"microseconds", "500us", "100", "200", "12.495"},
      {"fractional number", "2.5ms", "100", "40", "62.475"},
      // Only the first three characters carry the number: 1000ms reads as 100 ms.
      {"number beyond three characters", "1000ms", "100", "1", "2499"},
      {"seconds have factor 1", "1s", "100", "0.1", "24990"},
      {"blank-padded field", "10ms        ", "100", "10", "249.9"},
      // The rate in kHz keeps four decimals: 1/3 kHz rounds to 0.3333.
      {"rate rounded to 0.0001 kHz", "3ms", "1", "0.3333", "7497.7497749775"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSpec spec = WorkedExample();
    spec.time_per_div = c.time_per_div;
    spec.samples_per_div = c.samples_per_div;
    const auto read = Compute(spec);
    ASSERT_TRUE(read) << EnglishText(read.error());
    const ui::PanelTexts texts = Texts(*read);
    EXPECT_EQ(texts.SamplingRateKHz, c.rate_khz);
    EXPECT_EQ(texts.RecordTimeMs, c.record_time_ms);
  }
}

TEST(PanelTexts, ModelDecidesLayoutAndSamplesPerDivision) {
  struct Case {
    const char* model;
    std::string samples_per_div;  // F10 is "250" in every row
  };
  const Case cases[] = {
      {"8807", "250"},
      {"8835", "250"},
      {"8841", "250"},
      {"MR8880", "100"},  // the MR8880 always samples 100 per division
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    RecordingSpec spec = WorkedExample();
    spec.model = c.model;
    spec.samples_per_div = "250";
    const auto read = Compute(spec);
    ASSERT_TRUE(read) << EnglishText(read.error());
    const ui::PanelTexts texts = Texts(*read);
    EXPECT_EQ(texts.Model, c.model);
    EXPECT_EQ(texts.SamplesPerDiv, c.samples_per_div);
  }
}

TEST(PanelTexts, TotalSamplesShownInSinglePrecisionButKeptExact) {
  RecordingSpec spec = WorkedExample();
  spec.total_samples = "12345678";
  const auto read = Compute(spec);
  ASSERT_TRUE(read) << EnglishText(read.error());
  const ui::PanelTexts texts = Texts(*read);
  EXPECT_EQ(texts.TotalSamples, "1.234568E+07");
  // Parsed strictly, the shown text is 12345680, two more than the stored count. The record time
  // follows from it: (12345680 - 1) / 100 kHz = 123456.79 ms.
  EXPECT_EQ(StrictNumberParse(texts.TotalSamples), 12345680.0);
  // The record time is computed from the shown text, as the panel's reader would.
  EXPECT_EQ(texts.RecordTimeMs, "123456.79");
}

TEST(PanelTexts, FirstFourBlocksActiveRestOff) {
  RecordingSpec spec = WorkedExample();
  spec.channels = {{.slot = 0, .range = "500mV"},
                   {.slot = 1, .range = "1V"},
                   {.slot = 2, .range = "20mV"},
                   {.slot = 3, .range = "5V"}};  // slots 4-15 are written "HC" + "OFF"
  const auto read = Compute(spec);
  ASSERT_TRUE(read) << EnglishText(read.error());
  const ui::PanelTexts texts = Texts(*read);
  // channel_rows counts only the active blocks, here the four slots given, and leaves out the
  // slots written as off.
  EXPECT_EQ(texts.channel_rows, 4);
  // The ranges as stored, blank-padded to ten characters. ShownRangeText gives the form the panel
  // displays.
  const std::vector<std::string> ranges = {"500mV     ", "1V        ", "20mV      ", "5V        "};
  for (int row = 0; row < kChannelSlots; ++row) {
    SCOPED_TRACE(row);
    if (row < 4) {
      EXPECT_EQ(texts.ChannelLabel[row], "ch" + std::to_string(row + 1));
      EXPECT_EQ(texts.RangeText[row], ShownRangeText(ranges[row]));
    } else {
      EXPECT_EQ(texts.ChannelLabel[row], "ch--");
      EXPECT_EQ(texts.RangeText[row], "--");
    }
  }
}

TEST(PanelTexts, ChannelsThatAreNotContiguousFillRowsInOrder) {
  RecordingSpec spec = WorkedExample();
  spec.channels = {
      {.slot = 0, .kind = "XX"},                     // another kind of block: inactive
      {.slot = 1, .number = "2 ", .range = "1V"},    // block 2
      {.slot = 3, .off = true},                      // switched off
      {.slot = 4, .number = "07", .range = "2V"},    // block 5, number with a leading zero
      {.slot = 9, .number = "10", .range = "50mV"},  // block 10, after a gap
  };
  const auto read = Compute(spec);
  ASSERT_TRUE(read) << EnglishText(read.error());
  const ui::PanelTexts texts = Texts(*read);
  // Rows take the active blocks in slot order, skipping the XX kind and the switched-off slot. The
  // label uses the number field, so slot 4 with "07" shows ch7.
  EXPECT_EQ(texts.ChannelLabel[0], "ch2");
  EXPECT_EQ(texts.ChannelLabel[1], "ch7");
  EXPECT_EQ(texts.ChannelLabel[2], "ch10");
  EXPECT_EQ(texts.RangeText[0], "1V");
  EXPECT_EQ(texts.RangeText[1], "2V");
  EXPECT_EQ(texts.RangeText[2], "50mV");
  for (int row = 3; row < kChannelSlots; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(texts.ChannelLabel[row], "ch--");
    EXPECT_EQ(texts.RangeText[row], "--");
  }
}

}  // namespace
}  // namespace memmerge
