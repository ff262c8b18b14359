/*
 * Tests parsing of a recording header. Compute builds header bytes from a RecordingSpec with
 * BuildHeaderArea and parses them under the name "T.MEM". Most tests change one spec field of the
 * worked example and check the parsed fields, or the error kind and its English text. File tests
 * write or create entries in a temporary directory and read them with ReadRecordingHeader. The
 * last test checks ShownTimePerDiv and ShownRangeText.
 */
#include "memfile/recording_header.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "memfile/mem_writer.h"
#include "support/temp_dir.h"

namespace memmerge {
namespace {

// "T.MEM" appears only as the prefix of error messages.
Result<RecordingHeader> Compute(const RecordingSpec& spec) {
  return ParseRecordingHeader(BuildHeaderArea(spec), "T.MEM");
}

// The recording of the worked example: 100 samples per 1 ms division, 2500 samples.
RecordingSpec WorkedExample() {
  // Only the total is set; every other field keeps RecordingSpec's default. The expectations below
  // read those defaults back as 1 ms per division, 100 samples per division and 18 header blocks.
  RecordingSpec spec;
  spec.total_samples = "2500";
  return spec;
}

TEST(RecordingHeader, WorkedExampleValues) {
  const auto read = Compute(WorkedExample());
  ASSERT_TRUE(read) << EnglishText(read.error());
  EXPECT_EQ(read->LayoutCode(), 41);
  EXPECT_EQ(read->HeaderBlockCount, 18);
  EXPECT_EQ(read->TimePerDivText, std::string("1ms") + std::string(9, '\0'));  // all 12 bytes kept
  EXPECT_EQ(read->TotalSampleCount, 2500);
  // 100 samples per 1 ms division gives 100 / 0.001 s = 100000 Hz.
  EXPECT_EQ(read->SamplingRateHz, 100000.0f);
}

// The rate is samples per division × (1 / number) × unit factor. Traced: 500us gives 100 × (1/500)
// × 1000000 = 200000, and 2.5ms gives 100 / 2.5 × 1000 = 40000. The expected values repeat that
// order of operations in double before narrowing to float, because the comparison is exact.
TEST(RecordingHeader, TimePerDivisionGivesTheRate) {
  struct Case {
    const char* name;
    std::string time_per_div;
    std::string samples_per_div;
    float rate_hz;
  };
  const Case cases[] = {
      {"milliseconds", "1ms", "100", 100000.0f},
      // The unit factor is single precision: 1/60 as a float, not as a double.
      {"minutes", "5min", "100", static_cast<float>(100.0 * (1.0 / 5.0) * static_cast<double>(1.0f / 60.0f))},
      {"microseconds", "500us", "100", 200000.0f},
      {"fractional number", "2.5ms", "100", 40000.0f},
      // Only the first three characters carry the number: 1000ms reads as 100 ms.
      {"number beyond three characters", "1000ms", "100", 1000.0f},
      {"seconds have factor 1", "1s", "100", 100.0f},
      {"blank-padded field", "10ms        ", "100", 10000.0f},
      {"a third of a kHz", "3ms", "1", static_cast<float>(1.0 * (1.0 / 3.0) * 1000.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSpec spec = WorkedExample();
    spec.time_per_div = c.time_per_div;
    spec.samples_per_div = c.samples_per_div;
    const auto read = Compute(spec);
    ASSERT_TRUE(read) << EnglishText(read.error());
    EXPECT_EQ(read->SamplingRateHz, c.rate_hz);
  }
}

TEST(RecordingHeader, ModelDecidesLayout) {
  struct Case {
    const char* model;
    std::int16_t layout;
  };
  // Three model strings give layout 41 and the fourth gives 80. Samples per division is set to 250
  // in every row so that only the model differs.
  const Case cases[] = {{"8807", 41}, {"8835", 41}, {"8841", 41}, {"MR8880", 80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    RecordingSpec spec = WorkedExample();
    spec.model = c.model;
    spec.samples_per_div = "250";
    const auto read = Compute(spec);
    ASSERT_TRUE(read) << EnglishText(read.error());
    EXPECT_EQ(read->LayoutCode(), c.layout);
  }
}

// The count is read into an integer, so all eight digits survive, including ones a float would
// round away.
TEST(RecordingHeader, TotalSamplesKeptExact) {
  RecordingSpec spec = WorkedExample();
  spec.total_samples = "12345678";
  const auto read = Compute(spec);
  ASSERT_TRUE(read) << EnglishText(read.error());
  EXPECT_EQ(read->TotalSampleCount, 12345678);
}

// Active channels fill rows in order, and row r holds block r + 1. RangeText keeps the blank
// padding of the 10-byte field.
TEST(RecordingHeader, FirstFourBlocksActiveRestOff) {
  RecordingSpec spec = WorkedExample();
  spec.channels = {{.slot = 0, .range = "500mV"},
                   {.slot = 1, .range = "1V"},
                   {.slot = 2, .range = "20mV"},
                   {.slot = 3, .range = "5V"}};  // slots 4-15 are written "HC" + "OFF"
  const auto read = Compute(spec);
  ASSERT_TRUE(read) << EnglishText(read.error());
  ASSERT_EQ(read->AnalogChannelCount(), 4);
  const std::vector<std::string> ranges = {"500mV     ", "1V        ", "20mV      ", "5V        "};
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(read->Channels[row].Block, row + 1);
    EXPECT_EQ(read->Channels[row].RangeText, ranges[row]);  // all 10 bytes, for the merge
  }
}

// Only active channels take rows, so three rows come from five specified slots. Block is the slot
// index + 1 (slots 1, 4, 9 give blocks 2, 5, 10), not the value of the number field. The slot with
// number "07" gets block 5.
TEST(RecordingHeader, ChannelsThatAreNotContiguousKeepTheirBlocks) {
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
  ASSERT_EQ(read->AnalogChannelCount(), 3);
  EXPECT_EQ(read->Channels[0].Block, 2);
  EXPECT_EQ(read->Channels[1].Block, 5);
  EXPECT_EQ(read->Channels[2].Block, 10);
  // The merge finds each active channel's range with its block.
  EXPECT_EQ(read->Channels[0].RangeText, "1V        ");
  EXPECT_EQ(read->Channels[1].RangeText, "2V        ");
  EXPECT_EQ(read->Channels[2].RangeText, "50mV      ");
}

// Each case first sets 20 header blocks and then breaks one later step; every case must end as
// Unusable. "0ms" is reported like text without a number. 1 sample per 100-minute division is a
// rate so small that it rounds to 0 kHz. "1E40" exceeds a 32-bit count. "1E400" overflows a
// double.
TEST(RecordingHeader, LaterStepsThatFailMakeTheFileUnusable) {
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
    const auto read = Compute(spec);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, ErrorKind::Unusable);
    EXPECT_EQ(EnglishText(read.error()), c.message);
  }
}

// A signature other than "HW" gives NotRecognised rather than Unusable. The same error carries
// both an English and a Japanese text.
TEST(RecordingHeader, UnrecognisedFileSaysWhy) {
  RecordingSpec spec = WorkedExample();
  spec.signature = "XX";
  const auto read = Compute(spec);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, ErrorKind::NotRecognised);
  EXPECT_EQ(EnglishText(read.error()), "T.MEM: not a recognised recording: signature \"XX\" is not \"HW\"");
  EXPECT_EQ(JapaneseText(read.error()),
            "T.MEM: 対応する記録計の波形ファイルではありません: 識別子 \"XX\" が \"HW\" ではありません");
}

// A missing path and a directory both give CannotOpen. The message is the path, ": " and a reason,
// and for a missing file the reason is the system's text for a missing entry.
TEST(RecordingHeader, NamesThatOpenNoFileCannotBeOpened) {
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
    const auto read = ReadRecordingHeader(c.path);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, ErrorKind::CannotOpen);
    EXPECT_EQ(EnglishText(read.error()), c.path.string() + ": " + c.reason);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "MISSING.MEM"));  // reading never creates
}

// WriteRecording writes a file that holds far fewer samples than its header claims. The read still
// succeeds and returns the claimed count, so ReadRecordingHeader does not check the header against
// the data that follows.
TEST(RecordingHeader, ReadsOnlyTheHeaderOfAFileWithoutItsDataSection) {
  testing::TempDir dir;
  RecordingSpec spec = WorkedExample();
  spec.total_samples = "12345678";  // far more than the file holds
  ASSERT_TRUE(WriteRecording(dir / "A.MEM", spec));
  const auto read = ReadRecordingHeader(dir / "A.MEM");
  ASSERT_TRUE(read) << EnglishText(read.error());
  EXPECT_EQ(read->TotalSampleCount, 12345678);
}

// The time text is cut at the first NUL and then loses trailing blanks. The range text keeps
// anything after an inner NUL but drops trailing blanks and NULs in any mix: "2.5ms\0junk  " gives
// "2.5ms\0junk". Blanks between words stay, and empty input stays empty.
TEST(RecordingHeader, ShownTextsDropFillers) {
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
