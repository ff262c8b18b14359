/*
 * Runs the align command on demo recordings that WriteDemoRecordings puts into master and slave
 * folders of a fresh temporary directory. The tests check the measured delay, drift, correlation
 * and residual in text and in JSON, and check the refusals. RunMemmerge returns each run's exit
 * status, standard output and standard error, and the figures are read back out of the text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/demo_recordings.h"
#include "cli_test_support.h"
#include "support/temp_dir.h"

namespace memmerge::cli {
namespace {

using testing::RunMemmerge;

// Each Demo owns its own directory. master() and slave() build paths into it and default to
// WAVE0001.MEM.
struct Demo {
  memmerge::testing::TempDir dir;
  Demo() { EXPECT_TRUE(WriteDemoRecordings(dir.path())); }
  std::string master(const std::string& name = "WAVE0001.MEM") const { return (dir / "master" / name).string(); }
  std::string slave(const std::string& name = "WAVE0001.MEM") const { return (dir / "slave" / name).string(); }
};

// The figure after `prefix` in the lines.
double FigureAfter(const std::string& text, const std::string& prefix) {
  const auto at = text.find(prefix);
  EXPECT_NE(at, std::string::npos) << prefix << " in " << text;
  // strtod reads the leading number after the prefix and stops there, so a unit after the figure
  // is ignored. A missing prefix fails the expectation and yields 0.
  return at == std::string::npos ? 0.0 : std::strtod(text.c_str() + at + prefix.size(), nullptr);
}

// The demo's slave recorder triggers 2.5 master samples late on a clock 30 ppm fast:
// align finds both on the reference channel the two recorders share, the slave at the
// master's rate and at half of it.
TEST(AlignCommand, FindsTheDemoSlavesDelayAndDrift) {
  Demo demo;
  struct Case {
    const char* name;
    const char* file;
    const char* reference;
  };
  // In the second file the slave runs at half the master's rate, and the shared reference channel
  // has a different label on each side.
  const Case cases[] = {{"same rate", "WAVE0001.MEM", "ch5=ch5"},
                        {"slave at half the rate", "WAVE0002.MEM", "ch5=ch3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = RunMemmerge({"align", demo.master(c.file), demo.slave(c.file), "--reference", c.reference});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    // A delay of 25e-6 s equal to 2.5 master samples means the master samples 100000 times a
    // second. The tolerance 0.01e-5 is 1e-7 s, a hundredth of a sample.
    EXPECT_NEAR(FigureAfter(run.out, "delay: "), 25e-6, 0.01e-5);
    // The text " s (" follows the delay in seconds, so this reads the delay in master samples
    // given in brackets.
    EXPECT_NEAR(FigureAfter(run.out, " s ("), 2.5, 0.01);
    EXPECT_NEAR(FigureAfter(run.out, "drift: "), 30, 1);
    EXPECT_GT(FigureAfter(run.out, "correlation: "), 0.99);
    EXPECT_LT(FigureAfter(run.out, "residual: "), 0.01);
    // Pins the layout: the samples figure closes its line, and the drift line comes directly after
    // it.
    EXPECT_NE(run.out.find(" master samples)\ndrift: "), std::string::npos) << run.out;
  }
}

TEST(AlignCommand, JsonIsOneObjectWithTheFiguresInOrder) {
  Demo demo;
  const auto run = RunMemmerge({"align", demo.master(), demo.slave(), "--reference", "ch5=ch5", "--json"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  // The only newline is the last character, so the JSON is a single line.
  ASSERT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
  // ordered_json keeps the keys in their printed order, which the key list below checks.
  const auto json = nlohmann::ordered_json::parse(run.out);
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"event", "master", "slave", "reference", "delay_seconds", "delay_master_samples",
                                      "drift_ppm", "correlation", "residual_master_samples"}));
  EXPECT_EQ(json["event"], "alignment");
  EXPECT_EQ(json["master"], demo.master());
  EXPECT_EQ(json["slave"], demo.slave());
  EXPECT_EQ(json["reference"], (nlohmann::ordered_json{{"master", "ch5"}, {"slave", "ch5"}}));
  EXPECT_NEAR(json["delay_master_samples"].get<double>(), 2.5, 0.01);
  // delay_seconds times 100000 must equal delay_master_samples, the same relation as in the text
  // figures.
  EXPECT_NEAR(json["delay_seconds"].get<double>() * 1e5, json["delay_master_samples"].get<double>(), 1e-9);
  EXPECT_NEAR(json["drift_ppm"].get<double>(), 30, 1);
}

// No figures where none can be trusted: the reason on standard error, and the exit
// status tells a wrong command line (2) from a pair that cannot be measured (1).
TEST(AlignCommand, RefusesWithTheReasonAndNoFigures) {
  Demo demo;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // Messages are matched as substrings of standard error, so some cases give only the part that
  // identifies the refusal.
  const Case cases[] = {
      {"unknown master channel",
       {"align", demo.master(), demo.slave(), "--reference", "ch9=ch5"},
       kExitUsage,
       demo.master() + ": no channel \"ch9\"; the recording has ch1, ch2, ch3, ch4, ch5"},
      {"unknown slave channel",
       {"align", demo.master(), demo.slave(), "--reference", "ch5=ch6"},
       kExitUsage,
       "no channel \"ch6\""},
      {"not two labels",
       {"align", demo.master(), demo.slave(), "--reference", "ch5"},
       kExitUsage,
       "--reference \"ch5\": give the master's channel and the slave's as CHM=CHS"},
      {"an empty label",
       {"align", demo.master(), demo.slave(), "--reference", "ch5= "},
       kExitUsage,
       "--reference \"ch5= \""},
      {"no reference", {"align", demo.master(), demo.slave()}, kExitUsage, "--reference is required"},
      {"a missing slave",
       {"align", demo.master(), demo.slave("WAVE0004.MEM"), "--reference", "ch5=ch5"},
       kExitFailure,
       demo.slave("WAVE0004.MEM")},
      {"a step against the reference",
       {"align", demo.master(), demo.slave(), "--reference", "ch5=ch1"},
       kExitFailure,
       "too weak to trust (below 0.300)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = RunMemmerge(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("delay"), std::string::npos) << run.out;
  }
  // With --json a refusal still writes to standard output: an object whose event is error, holding
  // no delay figure.
  const auto json = RunMemmerge({"align", demo.master(), demo.slave(), "--reference", "ch5=ch1", "--json"});
  EXPECT_EQ(json.status, kExitFailure);
  EXPECT_EQ(nlohmann::ordered_json::parse(json.out)["event"], "error");
  EXPECT_EQ(json.out.find("delay"), std::string::npos) << json.out;
}

}  // namespace
}  // namespace memmerge::cli
