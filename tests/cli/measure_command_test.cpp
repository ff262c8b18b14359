/*
 * Runs the measure command against a generated two-channel recording and checks both outputs. The
 * JSON form must give one object per line for each requested channel, in the requested order. The
 * text form is checked together with the refusals and their exit statuses. Recording writes the
 * file into a TempDir that each test owns, so the tests share no files.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli_test_support.h"
#include "memfile/mem_writer.h"
#include "support/temp_dir.h"

namespace memmerge::cli::testing {
namespace {

using memmerge::testing::TempDir;

// 2 channels x 100 samples at 100 kHz, 10 % pre-trigger (sample 10 at the trigger):
// ch1 k x 16 counts of 1V/1600 (k / 100 V), ch2 800 - 16k counts of 500mV/1600.
std::string Recording(const TempDir& dir) {
  RecordingSpec spec;
  spec.samples = 100;
  spec.record_length_div = "1";
  spec.channels = {{.slot = 0, .range = "1V"}, {.slot = 1, .range = "500mV"}};
  // Counts rise by 16 per sample on ch1 and fall by 16 on ch2. At 10 us per sample with sample 10
  // at 0 s, sample k sits at (k - 10) x 1e-5 s, so sample 0 is at -1e-4 s and sample 99 at 8.9e-4
  // s, as the whole-record case expects.
  spec.value = [](std::int64_t k, int c) { return static_cast<int>(c == 0 ? k * 16 : 800 - k * 16); };
  EXPECT_TRUE(WriteRecording(dir / "A0001.MEM", spec));
  return (dir / "A0001.MEM").string();
}

TEST(MeasureCommand, OneJsonObjectPerChannel) {
  TempDir dir;
  const auto run =
      RunMemmerge({"measure", Recording(dir), "--from", "0", "--to", "2e-4", "--channels", "ch2,ch1", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::istringstream lines(run.out);
  std::string line;
  std::vector<nlohmann::ordered_json> objects;
  while (std::getline(lines, line)) objects.push_back(nlohmann::ordered_json::parse(line));
  ASSERT_EQ(objects.size(), 2u);
  // Samples 10 .. 30: ch2 is 800 - 16k counts of 500 mV / 1600, from 200 down to 100 mV.
  const nlohmann::ordered_json& ch2 = objects[0];
  // Collects the keys in output order; ordered_json keeps insertion order, so this comparison
  // fixes the field order of each object.
  std::vector<std::string> keys;
  for (const auto& item : ch2.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"event", "channel", "unit", "from", "to", "samples", "min", "max",
                                            "peak_to_peak", "mean", "rms", "t_min", "t_max"}));
  EXPECT_EQ(ch2["event"], "measure");
  EXPECT_EQ(ch2["channel"], "ch2");
  EXPECT_EQ(ch2["unit"], "mV");
  EXPECT_EQ(ch2["from"], 0.0);
  EXPECT_EQ(ch2["to"], 2e-4);
  // --from 0 --to 2e-4 covers samples 10 to 30 inclusive, which is 21 samples. For ch2, sample 10
  // is 640 x 0.3125 mV = 200 mV and sample 30 is 320 x 0.3125 mV = 100 mV, so the maximum sits at
  // 0 s and the minimum at 2e-4 s.
  EXPECT_EQ(ch2["samples"], 21);
  EXPECT_DOUBLE_EQ(ch2["min"].get<double>(), 100);
  EXPECT_DOUBLE_EQ(ch2["max"].get<double>(), 200);
  EXPECT_DOUBLE_EQ(ch2["peak_to_peak"].get<double>(), 100);
  EXPECT_NEAR(ch2["mean"].get<double>(), 150, 1e-9);
  EXPECT_NEAR(ch2["t_min"].get<double>(), 2e-4, 1e-15);
  EXPECT_NEAR(ch2["t_max"].get<double>(), 0, 1e-15);
  // ch1 comes second because --channels listed it second. Its maximum in the window is sample 30:
  // 30 x 16 counts of 1 V / 1600 = 0.3 V.
  EXPECT_EQ(objects[1]["channel"], "ch1");
  EXPECT_DOUBLE_EQ(objects[1]["max"].get<double>(), 0.3);
}

TEST(MeasureCommand, TextAndRefusals) {
  TempDir dir;
  const std::string file = Recording(dir);
  struct Case {
    const char* name;
    std::vector<std::string> options;
    int status;
    std::string out_part;
    std::string err_part;
  };
  // Status 1 is for a well-formed request that finds nothing, such as an unknown channel or a
  // window holding no sample (1.2e-5 to 1.8e-5 s lies between the samples at 1e-5 and 2e-5 s).
  // Status 2 is for an option value that cannot be parsed.
  const Case cases[] = {
      {"the whole record",
       {},
       0,
       "ch1: 100 samples from -0.0001 s to 0.00089 s\n  min 0 V at -0.0001 s, max 0.99 V",
       ""},
      {"from after to", {"--from", "5e-4", "--to", "1e-4"}, 1, "", "no sample lies from 0.0005 s to 0.0001 s"},
      {"between two samples", {"--from", "1.2e-5", "--to", "1.8e-5"}, 1, "", "no sample lies from"},
      {"an unknown label", {"--channels", "ch9"}, 1, "", "no channel \"ch9\""},
      {"a time that is no number", {"--from", "soon"}, 2, "", "--from"},
      {"an empty item", {"--channels", "ch1,"}, 2, "", "--channels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"measure", file};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto run = RunMemmerge(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // An empty expected part always matches, since find of an empty string returns 0, so a case
    // with "" checks only the other stream.
    EXPECT_NE(run.out.find(c.out_part), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err_part), std::string::npos) << run.err;
    // A refusal must print nothing at all on standard output.
    if (c.status != 0) {
      EXPECT_EQ(run.out, "");
    }
  }
}

}  // namespace
}  // namespace memmerge::cli::testing
