// merge with the slave placed by its time: --delay, --drift, --align-on, --resample.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "cli/demo_recordings.h"
#include "cli_test_support.h"
#include "support/temp_dir.h"

namespace memmerge::cli::testing {
namespace {

namespace fs = std::filesystem;
using memmerge::testing::ReadBytes;
using memmerge::testing::TempDir;

// The demo set: three pairs (aligned, other rate, MR8880 master with other pre-trigger)
// and one master without partner; a second slave directory.
struct Demo {
  TempDir dir;
  // Each Demo gets a fresh temporary directory holding the demo recordings and empty out and plain
  // directories, so a merge with options and a plain one can be compared file by file.
  Demo() {
    EXPECT_TRUE(WriteDemoRecordings(dir.path()));
    fs::create_directory(dir / "out");
    fs::create_directory(dir / "plain");
  }
  // Only builds the arguments: a merge of master with slave into the named subdirectory, followed
  // by the extra options. A --slave among those options adds a second slave after the first.
  std::vector<std::string> Merge(const std::string& into, const std::vector<std::string>& options) const {
    std::vector<std::string> args = {"merge",
                                     "--master",
                                     (dir / "master").string(),
                                     "--slave",
                                     (dir / "slave").string(),
                                     "--output-prefix",
                                     (dir / into).string() + "/"};
    args.insert(args.end(), options.begin(), options.end());
    return args;
  }
};

TEST(MergePlacement, OptionsThatCannotBeTakenAreUsageErrors) {
  Demo demo;
  const std::string help = "\nRun with --help for more information.\n";
  struct Case {
    std::vector<std::string> options;
    std::string err;  // after "memmerge: "
  };
  // A delay must be a number of seconds without a unit, and a drift must be finite and above
  // -1000000 ppm, so -1e6 is refused. The only interpolations are linear and sinc, and --align-on
  // needs exactly one CHM=CHS pair. A given correction cannot go with a measured one, and that
  // holds per slave as well.
  const Case cases[] = {
      {{"--delay", "2.5us"}, "--delay: \"2.5us\" is not a number of seconds" + help},
      {{"--drift", "nan"}, "--drift: \"nan\" is not a drift in ppm (a finite number above -1000000)" + help},
      {{"--drift", "-1e6"}, "--drift: \"-1e6\" is not a drift in ppm (a finite number above -1000000)" + help},
      {{"--resample", "cubic"}, "--resample: \"cubic\" is not an interpolation: give linear or sinc" + help},
      {{"--align-on", "ch1"},
       "--align-on \"ch1\": give the master's and the slave's channel as CHM=CHS, e.g. ch1=ch3\n"},
      {{"--align-on", "ch1=ch2=ch3"},
       "--align-on \"ch1=ch2=ch3\": give the master's and the slave's channel as CHM=CHS, e.g. ch1=ch3\n"},
      {{"--delay", "1e-6", "--align-on", "ch1=ch1"},
       "--delay and --drift cannot go with --align-on: give the correction or measure it\n"},
      {{"--drift", "30", "--align-on", "ch1=ch1"},
       "--delay and --drift cannot go with --align-on: give the correction or measure it\n"},
      {{"--delay", "2:1e-6"}, "--delay: \"2\" is not a slave number 1 to 1\n"},
      {{"--slave", "SLAVE2", "--drift", "0:20"}, "--drift: \"0\" is not a slave number 1 to 2\n"},
      {{"--slave", "SLAVE2", "--align-on", "3:ch1=ch1"}, "--align-on: \"3\" is not a slave number 1 to 2\n"},
      {{"--slave", "SLAVE2", "--delay", "1:2.5us"}, "--delay: \"2.5us\" is not a number of seconds" + help},
      {{"--slave", "SLAVE2", "--delay", "1e-6", "--delay", "1:2e-6"}, "--delay: slave 1 given twice\n"},
      {{"--slave", "SLAVE2", "--align-on", "2:ch1=ch1", "--align-on", "2:ch2=ch2"},
       "--align-on: slave 2 given twice\n"},
      {{"--slave", "SLAVE2", "--drift", "2:30", "--align-on", "2:ch1=ch1"},
       "--delay and --drift cannot go with --align-on: give the correction or measure it\n"},
      {{"--slave", "SLAVE2", "--align-on", "2:ch1"},
       "--align-on \"ch1\": give the master's and the slave's channel as CHM=CHS, e.g. ch1=ch3\n"},
  };
  // Each SLAVE2 option becomes the path of the demo's slave2 directory, giving that case two
  // slaves, so slave numbers 1 and 2 are valid there while single-slave cases allow only 1.
  for (const Case& c : cases) {
    std::vector<std::string> options = c.options;
    for (auto& option : options) {
      if (option == "SLAVE2") option = (demo.dir / "slave2").string();
    }
    SCOPED_TRACE(options.back());
    const auto run = RunMemmerge(demo.Merge("out", options));
    EXPECT_EQ(run.status, kExitUsage);
    // The whole of standard error is compared, including whether the help hint appears. "1e-6" and
    // "1:2e-6" both set slave 1, which is why that case reads "given twice".
    EXPECT_EQ(run.err, "memmerge: " + c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(fs::is_empty(demo.dir / "out"));
  }
}

TEST(MergePlacement, AGivenCorrectionIsAppliedAndReported) {
  Demo demo;
  const std::string out = (demo.dir / "out").string() + "/";
  // A given delay and drift apply to every pair, including the one that would otherwise pair
  // sample for sample, so every line reads resampled and carries the figures.
  const auto run = RunMemmerge(demo.Merge("out", {"--delay", "2.5e-5", "--drift", "-30", "--resample", "sinc"}));
  EXPECT_EQ(run.status, kExitOk) << run.err;
  // A correction places every slave by its time: none is taken sample for sample.
  const std::string figures = " (resampled, delay 2.5e-05 s, drift -30 ppm)\n";
  EXPECT_EQ(run.out, "merged  WAVE0001.MEM + WAVE0001.MEM -> " + out + "WAVE0001.MEM" + figures +
                         "merged  WAVE0002.MEM + WAVE0002.MEM -> " + out + "WAVE0002.MEM" + figures +
                         "merged  WAVE0003.MEM + WAVE0003.MEM -> " + out + "WAVE0003.MEM" + figures +
                         "pairs merged: 3, master files without partner: 1, pairs failed: 0\n");

  const auto plain = RunMemmerge(demo.Merge("plain", {}));
  ASSERT_EQ(plain.status, kExitOk) << plain.err;
  for (const char* name : {"WAVE0001.MEM", "WAVE0002.MEM", "WAVE0003.MEM"}) {
    SCOPED_TRACE(name);
    // Each corrected file keeps the size of its plain counterpart, but the bytes must differ for
    // all three pairs.
    const auto corrected = ReadBytes(demo.dir / "out" / name);
    const auto as_before = ReadBytes(demo.dir / "plain" / name);
    ASSERT_EQ(corrected.size(), as_before.size());
    EXPECT_NE(corrected, as_before);
  }

  // Merges into out again, this time as JSON. A given correction appears as delay_seconds, with a
  // drift of 0 when none is given, and without the correlation and residual fields that the
  // --align-on events carry.
  const auto json = RunMemmerge(demo.Merge("out", {"--delay", "-1e-3", "--json"}));
  EXPECT_EQ(json.status, kExitOk) << json.err;
  std::istringstream lines(json.out);
  std::string line;
  int merged = 0;
  while (std::getline(lines, line)) {
    const auto event = nlohmann::json::parse(line);
    if (event["event"] != "merged") continue;
    ++merged;
    EXPECT_EQ(event["delay_seconds"], -1e-3);
    EXPECT_EQ(event["drift_ppm"], 0.0);
    EXPECT_FALSE(event.contains("correlation"));
    EXPECT_FALSE(event.contains("residual_master_samples"));
  }
  // Three merged events are expected, one per pair.
  EXPECT_EQ(merged, 3);
}

TEST(MergePlacement, WithoutACorrectionTheSincLeavesTheAlignedPairAsItWas) {
  Demo demo;
  // With no correction, the aligned pair is taken sample for sample, so sinc and linear give the
  // same WAVE0001 bytes. The resampled WAVE0002 depends on the interpolation and must differ.
  const auto sinc = RunMemmerge(demo.Merge("out", {"--resample", "sinc"}));
  ASSERT_EQ(sinc.status, kExitOk) << sinc.err;
  const auto plain = RunMemmerge(demo.Merge("plain", {"--resample", "linear"}));
  ASSERT_EQ(plain.status, kExitOk) << plain.err;
  EXPECT_NE(sinc.out.find("WAVE0001.MEM (aligned)\n"), std::string::npos) << sinc.out;
  EXPECT_EQ(ReadBytes(demo.dir / "out" / "WAVE0001.MEM"), ReadBytes(demo.dir / "plain" / "WAVE0001.MEM"));
  EXPECT_NE(ReadBytes(demo.dir / "out" / "WAVE0002.MEM"), ReadBytes(demo.dir / "plain" / "WAVE0002.MEM"));
}

TEST(MergePlacement, AReferenceAPairLacksFailsThePairAndWritesNothing) {
  Demo demo;
  for (const bool dry_run : {false, true}) {
    SCOPED_TRACE(dry_run ? "dry run" : "run");
    // The recordings have no ch9, so every pair fails at measuring. A dry run reports the reason
    // on standard output and a real run on standard error; neither writes a file.
    std::vector<std::string> options = {"--align-on", "ch1=ch9"};
    if (dry_run) options.push_back("--dry-run");
    const auto run = RunMemmerge(demo.Merge("out", options));
    EXPECT_EQ(run.status, kExitFailure);
    const std::string reason = "no channel \"ch9\"; the recording has ";
    EXPECT_NE((dry_run ? run.out : run.err).find(reason), std::string::npos) << run.out << run.err;
    EXPECT_TRUE(fs::is_empty(demo.dir / "out"));
  }
}

// The demo's first pair shares a reference on ch5, the slave 25 us late on a clock
// 30 ppm fast: measured, applied and reported, in the run and in the plan.
TEST(MergePlacement, AlignOnMeasuresEachPairAndReportsTheFigures) {
  Demo demo;
  // Only the merged event for WAVE0001 is checked. The delay must be within 0.05 us of 25 us, the
  // drift within 5 ppm of 30, the correlation above 0.9 and the residual under 0.1 master samples,
  // and aligned is false because the slave is placed by the measured figures.
  const auto run = RunMemmerge(demo.Merge("out", {"--align-on", "ch5=ch5", "--resample", "sinc", "--json"}));
  std::istringstream lines(run.out);
  std::string line;
  bool first_pair = false;
  while (std::getline(lines, line)) {
    const auto event = nlohmann::json::parse(line);
    if (event["event"] != "merged" || event["master"] != "WAVE0001.MEM") continue;
    first_pair = true;
    EXPECT_FALSE(event["aligned"].get<bool>());
    EXPECT_NEAR(event["delay_seconds"].get<double>(), 25e-6, 0.05e-6);
    EXPECT_NEAR(event["drift_ppm"].get<double>(), 30, 5);
    EXPECT_GT(event["correlation"].get<double>(), 0.9);
    EXPECT_LT(event["residual_master_samples"].get<double>(), 0.1);
  }
  // first_pair catches a run that yields no such event, which would otherwise pass every check
  // inside the loop.
  EXPECT_TRUE(first_pair) << run.out << run.err;
  EXPECT_TRUE(fs::exists(demo.dir / "out" / "WAVE0001.MEM"));

  const auto plan = RunMemmerge(demo.Merge("plain", {"--align-on", "ch5=ch5", "--dry-run"}));
  const auto at = plan.out.find("plan    WAVE0001.MEM");
  ASSERT_NE(at, std::string::npos) << plan.out;
  // Cuts out the plan line for WAVE0001 up to its newline. A measured delay of about 2.5e-05 s
  // prints starting with "2.", and the dry run measures but writes nothing into plain.
  const std::string planned = plan.out.substr(at, plan.out.find('\n', at) - at);
  EXPECT_NE(planned.find(" (resampled, "), std::string::npos) << planned;
  EXPECT_NE(planned.find(", delay 2."), std::string::npos) << planned;
  EXPECT_NE(planned.find(", correlation "), std::string::npos) << planned;
  EXPECT_TRUE(fs::is_empty(demo.dir / "plain"));
}

// "K:" puts a correction on slave K alone: the set is the chain whose second step merges
// the first step's files with slave 2 under that correction.
TEST(MergePlacement, ASlaveNumberGivesThatSlaveItsOwnCorrection) {
  Demo demo;
  const std::string slave2 = (demo.dir / "slave2").string();
  // "2:" puts the delay and drift on slave 2 only. The line lists slave 1's case, then, after a
  // semicolon, slave 2 with its figures.
  const auto set = RunMemmerge(
      demo.Merge("out", {"--slave", slave2, "--delay", "2:1e-5", "--drift", "2:-20", "--resample", "sinc"}));
  ASSERT_EQ(set.status, kExitOk) << set.err;
  const std::string out = (demo.dir / "out").string() + "/";
  EXPECT_NE(set.out.find("WAVE0001.MEM + WAVE0001.MEM + WAVE0001.MEM -> " + out +
                         "WAVE0001.MEM (aligned, resampled; slave 2, delay 1e-05 s, drift -20 ppm)\n"),
            std::string::npos)
      << set.out;

  fs::create_directory(demo.dir / "chain");
  ASSERT_EQ(RunMemmerge(demo.Merge("plain", {"--resample", "sinc"})).status, kExitOk);
  // The same result built by hand: plain holds master merged with slave, and that is merged with
  // slave2 under the correction into chain, both steps with sinc.
  const auto second =
      RunMemmerge({"merge", "--master", (demo.dir / "plain").string(), "--slave", slave2, "--output-prefix",
                   (demo.dir / "chain").string() + "/", "--delay", "1e-5", "--drift", "-20", "--resample", "sinc"});
  ASSERT_EQ(second.status, kExitOk) << second.err;
  for (const char* name : {"WAVE0001.MEM", "WAVE0002.MEM"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ReadBytes(demo.dir / "out" / name) == ReadBytes(demo.dir / "chain" / name));
  }

  // JSON: the first slave's figures flat as a pair's (none here), every slave's in
  // "corrections"; the plan shows them too.
  for (const bool dry_run : {false, true}) {
    SCOPED_TRACE(dry_run ? "plan" : "run");
    // The bare 3e-6 goes to slave 1 and "2:1e-5" to slave 2. The flat delay_seconds shows slave
    // 1's value, and corrections holds one entry per slave in slave order, with 0 for a drift that
    // was not given.
    std::vector<std::string> options = {"--slave", slave2, "--delay", "2:1e-5", "--delay", "3e-6", "--json"};
    if (dry_run) options.push_back("--dry-run");
    const auto json = RunMemmerge(demo.Merge("out", options));
    EXPECT_EQ(json.status, kExitOk) << json.err;
    std::istringstream lines(json.out);
    std::string line;
    int sets = 0;
    while (std::getline(lines, line)) {
      const auto event = nlohmann::json::parse(line);
      if (event["event"] != (dry_run ? "planned" : "merged")) continue;
      ++sets;
      EXPECT_EQ(event["delay_seconds"], 3e-6);
      ASSERT_EQ(event["corrections"].size(), 2u) << line;
      EXPECT_EQ(event["corrections"][0]["slave"], event["slaves"][0]);
      EXPECT_EQ(event["corrections"][0]["delay_seconds"], 3e-6);
      EXPECT_EQ(event["corrections"][1]["slave"], event["slaves"][1]);
      EXPECT_EQ(event["corrections"][1]["delay_seconds"], 1e-5);
      EXPECT_EQ(event["corrections"][1]["drift_ppm"], 0.0);
    }
    // Two events are expected, since WAVE0001 and WAVE0002 are the only complete sets with slave2.
    EXPECT_EQ(sets, 2) << json.out;
  }

  // Measured for the second slave alone: the demo's slave2 shares the master's ch2 (a
  // slow sine on either recorder).
  const auto plan = RunMemmerge(demo.Merge("plain", {"--slave", slave2, "--align-on", "2:ch2=ch2", "--dry-run"}));
  // The measurement is on slave 2 alone, so the plan line carries a delay and correlation for
  // slave 2 and no section for slave 1, which has no correction.
  const auto at = plan.out.find("plan    WAVE0001.MEM");
  ASSERT_NE(at, std::string::npos) << plan.out;
  const std::string planned = plan.out.substr(at, plan.out.find('\n', at) - at);
  EXPECT_EQ(planned.find("; slave 1"), std::string::npos) << planned;
  EXPECT_NE(planned.find("; slave 2, delay "), std::string::npos) << planned;
  EXPECT_NE(planned.find(", correlation "), std::string::npos) << planned;
}

}  // namespace
}  // namespace memmerge::cli::testing
