/*
 * Tests the info command by writing a synthetic recording with WriteRecording into a fresh
 * temporary directory, running the program through RunMemmerge and checking exit status, standard
 * output and standard error. The JSON form is compared whole against an expected object for each
 * of several models, and the plain form line by line. Failing files and wrong command lines are
 * checked in both forms. Each test or case builds its own TempDir, so no file carries over from
 * one run to the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "memfile/mem_writer.h"
#include "support/temp_dir.h"

namespace memmerge::cli {
namespace {

using testing::RunMemmerge;

TEST(InfoCommand, JsonShowsThePanelTextsOfEachModel) {
  struct Case {
    const char* model;
    std::string time_per_div;
    std::string total_samples;
    std::string samples_per_div;  // as shown; F10 is "250" in every file
    std::string total_shown;
    std::string rate_khz;
    std::string record_time_ms;
    int layout_code;
    std::int64_t sample_count;
    double rate_hz;  // single precision, as the export and the preview take it
    std::int64_t pretrigger_samples;
  };
  // The derived values follow from 25 divisions and the shown samples per division. For 8807, 250
  // per division at 500us gives 500 kHz, and 10% of 25 × 250 gives 625 pre-trigger samples. The
  // record time is (shown total − 1) / shown rate, so 2499 / 500 kHz = 4.998 ms. For 8835 the
  // rounded text 1.234568E+07 gives 12345679 / 250 kHz = 49382.716 ms. For MR8880, 2499 / 0.0003
  // kHz = 8330000 ms, and 10% of 25 × 100 = 250.
  const Case cases[] = {
      {"8807", "500us", "2500", "250", "2500", "500", "4.998", 41, 2500, 500000, 625},
      {"8835", "1ms", "12345678", "250", "1.234568E+07", "250", "49382.716", 41, 12345678, 250000, 625},
      {"8841", "2.5ms", "1000", "250", "1000", "100", "9.99", 41, 1000, 100000, 625},
      // 100 samples per 5 minutes: a third of a hertz, as a float holds it.
      {"MR8880", "5min", "2500", "100", "2500", "0.0003", "8330000", 80, 2500, double{1.0f / 3.0f}, 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    // A fresh directory per model keeps each case's A.MEM apart.
    memmerge::testing::TempDir dir;
    RecordingSpec spec;
    spec.model = c.model;
    spec.time_per_div = c.time_per_div;
    spec.total_samples = c.total_samples;  // the file holds no data section at all
    spec.samples_per_div = "250";
    // The channels sit in slots 0 and 2. The second one's number text carries a trailing space,
    // which the expected label ch3 does not.
    spec.channels = {{.slot = 0, .range = "500mV"}, {.slot = 2, .number = "3 ", .range = "5V"}};
    ASSERT_TRUE(WriteRecording(dir / "A.MEM", spec));

    const auto run = RunMemmerge({"info", "--json", (dir / "A.MEM").string()});
    EXPECT_EQ(run.status, kExitOk);
    EXPECT_EQ(run.err, "");
    const nlohmann::json expected = {
        {"model", c.model},
        {"start_date", "12/10/06(土)"},
        {"start_time", "10:00:00"},
        {"start_date_time", "2012-10-06T10:00:00"},
        {"time_per_div", c.time_per_div},
        {"record_length_div", "25"},
        {"samples_per_div", c.samples_per_div},
        {"counts_per_div", "1600"},
        {"total_samples", c.total_shown},
        {"sample_count", c.sample_count},
        {"sampling_rate_khz", c.rate_khz},
        {"sampling_rate_hz", c.rate_hz},
        {"pretrigger_percent", "10"},
        {"pretrigger_samples", c.pretrigger_samples},
        {"record_time_ms", c.record_time_ms},
        {"header_block_count", 18},
        {"layout_code", c.layout_code},
        {"channels",
         {{{"label", "ch1"}, {"range", "500mV"}, {"range_per_div", 500.0}, {"unit", "mV"}},
          {{"label", "ch3"}, {"range", "5V"}, {"range_per_div", 5.0}, {"unit", "V"}}}},
    };
    // Parsing before comparing ignores whitespace and, because plain nlohmann::json objects
    // compare as maps, key order. Order is pinned in json_lines_test instead.
    EXPECT_EQ(nlohmann::json::parse(run.out), expected);
  }
}

// The panel shows any pre-trigger percentage; the samples it comes to may not fit the
// 32 bits a recording counts in. The typed value is then null, the texts stay.
TEST(InfoCommand, APretriggerPastThirtyTwoBitsIsNull) {
  memmerge::testing::TempDir dir;
  RecordingSpec spec;
  // With the default 100 samples per division, 50% of 100000000 × 100 is 5000000000 samples, above
  // 4294967295.
  spec.record_length_div = "100000000";
  spec.total_samples = "2500";
  spec.pretrigger_percent = "50";
  ASSERT_TRUE(WriteRecording(dir / "A.MEM", spec));
  const auto run = RunMemmerge({"info", "--json", (dir / "A.MEM").string()});
  EXPECT_EQ(run.status, kExitOk);
  const nlohmann::json info = nlohmann::json::parse(run.out);
  EXPECT_EQ(info["pretrigger_percent"], "50");
  EXPECT_TRUE(info["pretrigger_samples"].is_null());
  // The sample count comes from the total-samples text alone, so it is unaffected.
  EXPECT_EQ(info["sample_count"], 2500);
}

TEST(InfoCommand, PlainFormShowsOneLinePerValueWithThePanelsCaptions) {
  memmerge::testing::TempDir dir;
  RecordingSpec spec;
  spec.total_samples = "2500";
  ASSERT_TRUE(WriteRecording(dir / "A.MEM", spec));
  const auto run = RunMemmerge({"info", (dir / "A.MEM").string()});
  EXPECT_EQ(run.status, kExitOk);
  // The default spec gives 8835 at 1ms with 100 samples per division, hence 100 kHz. The record
  // time is 2499 / 100 kHz = 24.99 ms. Only ch1 and ch2 are listed because the spec names no
  // channels of its own.
  EXPECT_EQ(run.out,
            "測定器形式: 8835\n"
            "測定年月日: 12/10/06(土)\n"
            "測定開始時間: 10:00:00\n"
            "時間軸(/DIV): 1ms\n"
            "記録長  DIV: 25\n"
            "ﾃﾞｰﾀ数 (/DIV) 時間: 100\n"
            "ﾃﾞｰﾀ数 (/DIV) 電圧: 1600\n"
            "全ｻﾝﾌﾟﾙ数: 2500 回\n"
            "ｻﾝﾌﾟﾘﾝｸﾞ周期: 100 kHz\n"
            "ﾌﾟﾘﾄﾘｶﾞ: 10 ％\n"
            "記録時間: 24.99 ms\n"
            "入力レンジ(/DIV)\n"
            "  ch1: 500mV\n"
            "  ch2: 500mV\n");
}

TEST(InfoCommand, RangeBytesThatAreNoUtf8AreReplacedInJson) {
  memmerge::testing::TempDir dir;
  RecordingSpec spec;
  spec.channels = {{.slot = 0, .range = "5\xB5V"}};  // a Latin-1 micro sign
  ASSERT_TRUE(WriteRecording(dir / "A.MEM", spec));
  // The byte that is not valid UTF-8 does not fail the command.
  const auto run = RunMemmerge({"info", "--json", (dir / "A.MEM").string()});
  EXPECT_EQ(run.status, kExitOk);
  EXPECT_EQ(nlohmann::json::parse(run.out)["channels"][0]["range"], "5\xEF\xBF\xBDV");  // U+FFFD
}

TEST(InfoCommand, BadFilesFailWithTheFileAndTheReason) {
  memmerge::testing::TempDir dir;
  // A directory with a recording's name must fail at opening, not at reading.
  std::filesystem::create_directory(dir / "D.MEM");
  memmerge::testing::WriteBytes(dir / "garbage.mem", {'h', 'e', 'l', 'l', 'o'});
  RecordingSpec unusable;
  // A time per division without a number makes the header readable but the recording unusable.
  unusable.time_per_div = "0ms";
  ASSERT_TRUE(WriteRecording(dir / "U.MEM", unusable));
  struct Case {
    const char* name;
    std::string file;
    std::string reason;
    std::string kind;
  };
  const Case cases[] = {
      {"missing", "MISSING.MEM", "cannot open: No such file or directory", "cannot open"},
      {"directory", "D.MEM", "cannot open: is a directory", "cannot open"},
      {"garbage", "garbage.mem", "not a recognised recording: signature \"he\" is not \"HW\"", "not recognised"},
      {"unusable", "U.MEM", "unusable recording: time per division \"0ms\" has no number", "unusable"},
  };
  for (const auto& c : cases) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (json ? " --json" : ""));
      std::vector<std::string> args = {"info", (dir / c.file).string()};
      // --json goes before the file name.
      if (json) args.insert(args.begin() + 1, "--json");
      const auto run = RunMemmerge(args);
      EXPECT_EQ(run.status, kExitFailure);
      const std::string message = (dir / c.file).string() + ": " + c.reason;
      // With --json a script reading standard output learns of it there too.
      const nlohmann::json error = {{"event", "error"}, {"kind", c.kind}, {"message", message}};
      // Only with --json does standard output carry the error line. Standard error has the same
      // message in both forms.
      EXPECT_EQ(run.out, json ? error.dump() + "\n" : "");
      EXPECT_EQ(run.err, "memmerge: " + message + "\n");
    }
  }
  // The failed open of the missing file must not have created it.
  EXPECT_FALSE(std::filesystem::exists(dir / "MISSING.MEM"));
}

// Each line is wrong in its own way: no file at all, only an option, two files, or an unknown
// option.
TEST(InfoCommand, WrongCommandLinesAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"info"},
      {"info", "--json"},
      {"info", "A.MEM", "B.MEM"},
      {"info", "--bogus", "A.MEM"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const auto run = RunMemmerge(args);
    EXPECT_EQ(run.status, kExitUsage);
    // Only the presence of a message is required, not its wording.
    EXPECT_NE(run.err, "");
  }
}

}  // namespace
}  // namespace memmerge::cli
