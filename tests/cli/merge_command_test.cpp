/*
 * Runs the merge and demo commands end to end on the demo recordings and checks their report
 * lines, exit statuses, written files and JSON events. DemoSet writes master, slave and slave2
 * directories plus empty cli and window output directories into a fresh temporary directory for
 * each test. Several tests compare one route with another: the command line against the window's
 * start button, a dry run against a real run, or a multi-slave merge against a chain of
 * single-slave merges. Usage errors must leave the output directory empty, so options are refused
 * before any file is touched.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/platform/platform.h"
#include "catalogue/mem_listing.h"
#include "cli/demo_recordings.h"
#include "cli_test_support.h"
#include "memfile/mem_writer.h"
#include "support/temp_dir.h"
#include "ui/form01.h"

namespace memmerge::cli::testing {
namespace {

namespace fs = std::filesystem;
using memmerge::testing::ReadBytes;
using memmerge::testing::TempDir;

// The demo set: three pairs (aligned, other rate, MR8880 master with other pre-trigger)
// and one master without partner.
struct DemoSet {
  TempDir dir;
  // Each DemoSet gets its own temporary directory; cli and window start empty so that everything
  // found in them afterwards was written by the run under test.
  DemoSet() {
    EXPECT_TRUE(WriteDemoRecordings(dir.path()));
    fs::create_directory(dir / "cli");
    fs::create_directory(dir / "window");
  }
  std::string master() const { return (dir / "master").string(); }
  std::string slave() const { return (dir / "slave").string(); }
};

TEST(MergeCommand, MergesTheDemoSet) {
  DemoSet demo;
  // The prefix is put in front of each master file's name, here ending in a non-ASCII character,
  // so the outputs are named ΣWAVE0001.MEM and so on.
  const std::string prefix = (demo.dir / "cli").string() + "/Σ";
  const auto run =
      RunMemmerge({"merge", "--master", demo.master(), "--slave", demo.slave(), "--output-prefix", prefix});
  EXPECT_EQ(run.status, kExitOk) << run.err;
  // WAVE0001 pairs sample for sample and is reported aligned, while WAVE0002 and WAVE0003 are
  // resampled. WAVE0004 has no slave partner: it is only counted in the summary and gets no output
  // file.
  EXPECT_EQ(run.out, "merged  WAVE0001.MEM + WAVE0001.MEM -> " + prefix +
                         "WAVE0001.MEM (aligned)\n"
                         "merged  WAVE0002.MEM + WAVE0002.MEM -> " +
                         prefix +
                         "WAVE0002.MEM (resampled)\n"
                         "merged  WAVE0003.MEM + WAVE0003.MEM -> " +
                         prefix +
                         "WAVE0003.MEM (resampled)\n"
                         "pairs merged: 3, master files without partner: 1, pairs failed: 0\n");
  EXPECT_TRUE(run.err.empty()) << run.err;
  EXPECT_FALSE(fs::exists(prefix + "WAVE0004.MEM"));
  // The merged file is itself a recording: the master's with the slave's channels added.
  const auto info = RunMemmerge({"info", "--json", prefix + "WAVE0003.MEM"});
  EXPECT_EQ(info.status, kExitOk) << info.err;
  EXPECT_NE(info.out.find("\"model\": \"MR8880\""), std::string::npos);
  EXPECT_NE(info.out.find("\"label\": \"ch5\""), std::string::npos);
}

// The command line and the window's start button run the same logic: same bytes.
TEST(MergeCommand, WritesTheSameBytesAsTheWindow) {
  DemoSet demo;
  const auto run = RunMemmerge({"merge", "--master", demo.master(), "--slave", demo.slave(), "--output-prefix",
                                (demo.dir / "cli").string() + "/", "--invert-master", "1", "--invert-slave", "2,1",
                                "--tolerance", "2"});
  ASSERT_EQ(run.status, kExitOk) << run.err;

  // The form is driven through its controls: Dir1(0) and Dir1(1) take the master and slave
  // directories, Text1 the output prefix and Text4 the tolerance of 2.
  ui::Form01 form(demo.dir.path());
  form.Dir1(0).SetPath(demo.master());
  form.Dir1(1).SetPath(demo.slave());
  form.Text1().SetText((demo.dir / "window").string() + "/");
  form.Text4().SetText("2");
  // Check2 index i stands for master position i + 1 and index 16 + i for slave position i + 1.
  // These three boxes therefore match --invert-master 1 and --invert-slave 2,1, whose list order
  // makes no difference here.
  form.Check2(0).SetValue(1);
  form.Check2(16 + 1).SetValue(1);
  form.Check2(16 + 0).SetValue(1);
  form.Command4().Click();

  std::size_t compared = 0;
  // Every file the command line wrote must have a byte-identical twin of the same name from the
  // window. Exactly three files are expected, one per merged pair.
  for (const auto& entry : fs::directory_iterator(demo.dir / "cli")) {
    const auto name = entry.path().filename();
    EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(demo.dir / "window" / name)) << name;
    ++compared;
  }
  EXPECT_EQ(compared, 3u);
  EXPECT_EQ(form.last_run_summary().merged, 3);
}

TEST(MergeCommand, DeletesMergedSourcesWhenAsked) {
  DemoSet demo;
  const auto run = RunMemmerge({"merge", "--master", demo.master(), "--slave", demo.slave(), "--output-prefix",
                                (demo.dir / "cli").string() + "/", "--delete-sources"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  std::vector<std::string> left;
  for (const char* side : {"master", "slave"}) {
    for (const auto& entry : fs::directory_iterator(demo.dir / side)) {
      left.push_back(std::string(side) + "/" + entry.path().filename().string());
    }
  }
  // Sources of merged pairs are deleted on both sides, while WAVE0004 stays because it never
  // merged. With a single entry left, the unspecified order of directory_iterator cannot change
  // the list.
  EXPECT_EQ(left, std::vector<std::string>{"master/WAVE0004.MEM"});
  // Each deletion is reported on standard output, with the path as DisplayPath shows it.
  EXPECT_NE(run.out.find("deleted " + DisplayPath(platform::PathInDirectory(demo.master(), "WAVE0001.MEM")) + "\n"),
            std::string::npos);
}

TEST(MergeCommand, FailedPairGivesExitStatusOne) {
  DemoSet demo;
  // A slave file with 0 counts per division cannot have its ranges rescaled, so its pair fails
  // while the other pairs still merge.
  RecordingSpec bad;
  bad.start_time = "10:00:00";
  bad.counts_per_div = "0";
  bad.samples = 3;
  ASSERT_TRUE(WriteRecording(demo.dir / "slave" / "WAVE0001.MEM", bad));
  const auto run = RunMemmerge({"merge", "--master", demo.master(), "--slave", demo.slave(), "--output-prefix",
                                (demo.dir / "cli").string() + "/"});
  // One failed pair makes the exit status a failure even though two pairs merged. The reason goes
  // to standard error and the summary to standard output, and no output file is left for the
  // failed pair.
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.err, "failed  WAVE0001.MEM + WAVE0001.MEM: " +
                         DisplayPath(platform::PathInDirectory(demo.slave(), "WAVE0001.MEM")) +
                         ": counts per division is 0, so ranges cannot be rescaled\n");
  EXPECT_NE(run.out.find("pairs merged: 2, master files without partner: 1, pairs failed: 1"), std::string::npos);
  EXPECT_FALSE(fs::exists(demo.dir / "cli" / "WAVE0001.MEM"));
}

TEST(MergeCommand, WarnsOfFilesTheCatalogueCannotStamp) {
  DemoSet demo;
  // A five-byte file named like a recording falls short of the 108 bytes that identify one. It
  // draws a warning but does not change the exit status, and it is counted as a master file
  // without partner, raising that count to 2.
  memmerge::testing::WriteBytes(demo.dir / "master" / "NOTES.MEM", {'n', 'o', 't', 'e', 's'});
  const auto run = RunMemmerge({"merge", "--master", demo.master(), "--slave", demo.slave(), "--output-prefix",
                                (demo.dir / "cli").string() + "/"});
  EXPECT_EQ(run.status, kExitOk);
  EXPECT_EQ(run.err, "memmerge: warning: " + DisplayPath(platform::PathInDirectory(demo.master(), "NOTES.MEM")) +
                         ": not a recognised recording: only 5 bytes, fewer than the 108 that identify a "
                         "recording\n");
  EXPECT_NE(run.out.find("pairs merged: 3, master files without partner: 2, pairs failed: 0"), std::string::npos);
}

TEST(MergeCommand, NothingToPairIsNoFailure) {
  TempDir dir;
  fs::create_directory(dir / "m");
  fs::create_directory(dir / "s");
  // Empty directories merge nothing and still exit 0; no --output-prefix is given because nothing
  // is written.
  const auto run = RunMemmerge({"merge", "--master", (dir / "m").string(), "--slave", (dir / "s").string()});
  EXPECT_EQ(run.status, kExitOk);
  EXPECT_EQ(run.out, "pairs merged: 0, master files without partner: 0, pairs failed: 0\n");
}

TEST(MergeCommand, UsageErrors) {
  DemoSet demo;
  // Each case breaks the command line in one way: no --master, a master directory that does not
  // exist, channel position 0, position 17, a non-number in the list, or an unknown option.
  const std::vector<std::vector<std::string>> cases = {
      {"merge", "--slave", demo.slave()},
      {"merge", "--master", (demo.dir / "missing").string(), "--slave", demo.slave()},
      {"merge", "--master", demo.master(), "--slave", demo.slave(), "--invert-master", "0"},
      {"merge", "--master", demo.master(), "--slave", demo.slave(), "--invert-slave", "17"},
      {"merge", "--master", demo.master(), "--slave", demo.slave(), "--invert-slave", "1,x"},
      {"merge", "--master", demo.master(), "--slave", demo.slave(), "--bogus"},
  };
  for (const auto& args : cases) {
    // The last argument labels the case in a failure message; for the first case that label is the
    // slave path.
    SCOPED_TRACE(args.back());
    const auto run = RunMemmerge(args);
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_FALSE(run.err.empty());
    EXPECT_TRUE(fs::is_empty(demo.dir / "cli"));
  }
}

// A value that means nothing is refused, naming the option and the value, before
// anything is read or written: never a tolerance of 0 (no pair) or of "unlimited".
TEST(MergeCommand, OptionValuesThatMeanNothingAreUsageErrors) {
  DemoSet demo;
  const std::string help = "\nRun with --help for more information.\n";
  struct Case {
    std::string option;
    std::string value;
    std::string err;  // after "memmerge: "
  };
  // Number and empty-item errors end with the help hint, while a bad or repeated channel position
  // does not; the whole message is compared, so the hint is checked both ways.
  const std::string seconds = " is not a number of seconds, 0 or more" + help;
  const std::string empty_item = " holds an empty item; separate the items by single commas" + help;
  // A tolerance must be a finite number of 0 or more with nothing after it, so nan, inf, an
  // overflowing 1e999, a negative value and a unit suffix are all refused. Position lists may not
  // hold empty items, signs, hex or repeats.
  const Case cases[] = {
      {"--tolerance", "abc", "--tolerance: \"abc\"" + seconds},
      {"--tolerance", "nan", "--tolerance: \"nan\"" + seconds},
      {"--tolerance", "inf", "--tolerance: \"inf\"" + seconds},
      {"--tolerance", "1e999", "--tolerance: \"1e999\"" + seconds},
      {"--tolerance", "-5", "--tolerance: \"-5\"" + seconds},
      {"--tolerance", "2.5s", "--tolerance: \"2.5s\"" + seconds},
      {"--tolerance", "", "--tolerance: the value is empty" + help},
      {"--invert-master", "", "--invert-master: the value is empty" + help},
      {"--invert-master", "1,", "--invert-master: \"1,\"" + empty_item},
      {"--invert-master", ",1", "--invert-master: \",1\"" + empty_item},
      {"--invert-slave", "1,,2", "--invert-slave: \"1,,2\"" + empty_item},
      {"--invert-slave", "+1", "--invert-slave: \"+1\" is not a channel position from 1 to 16\n"},
      {"--invert-slave", "0x1", "--invert-slave: \"0x1\" is not a channel position from 1 to 16\n"},
      {"--invert-master", "1,2,1", "--invert-master: channel position 1 is named twice\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " \"" + c.value + "\"");
    const auto run = RunMemmerge({"merge", "--master", demo.master(), "--slave", demo.slave(), "--output-prefix",
                                  (demo.dir / "cli").string() + "/", c.option, c.value});
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_EQ(run.err, "memmerge: " + c.err);
    EXPECT_EQ(run.out, "");
    // The output directory stays empty because each value is refused before the merge starts.
    EXPECT_TRUE(fs::is_empty(demo.dir / "cli"));
  }
}

TEST(MergeCommand, WellFormedValuesAreTaken) {
  DemoSet demo;
  // Blanks around a value, blanks after a comma and a leading zero are accepted, and 0 is a valid
  // tolerance.
  const std::vector<std::vector<std::string>> cases = {
      {"--tolerance", "0"},         {"--tolerance", "2.5"},   {"--tolerance", " 1e1 "},
      {"--invert-master", " 1, 2"}, {"--invert-slave", "02"},
  };
  for (const auto& options : cases) {
    SCOPED_TRACE(options[0] + " " + options[1]);
    // An output directory that exists, so that the plan's pairs would merge on every system.
    std::vector<std::string> args = {"merge",
                                     "--master",
                                     demo.master(),
                                     "--slave",
                                     demo.slave(),
                                     "--output-prefix",
                                     (demo.dir / "cli").string() + "/",
                                     "--dry-run"};
    // The options under test come after --dry-run. Each run only has to be accepted with nothing
    // on standard error.
    args.insert(args.end(), options.begin(), options.end());
    const auto run = RunMemmerge(args);
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.err, "");
  }
}

// Two slave directories: each master file with a partner in both is merged once, into the
// file the chain of pair merges writes; one with a partner in one of them is reported.
TEST(MergeCommand, MergesTheDemoSetWithTwoSlaveDirectories) {
  DemoSet demo;
  const std::string slave2 = (demo.dir / "slave2").string();
  const std::string prefix = (demo.dir / "cli").string() + "/";
  const auto run = RunMemmerge(
      {"merge", "--master", demo.master(), "--slave", demo.slave(), "--slave", slave2, "--output-prefix", prefix});
  EXPECT_EQ(run.status, kExitOk) << run.err;
  // With two slave directories, each line joins three files and lists one case per slave. WAVE0003
  // has a partner only in the first slave directory, so it is reported incomplete, naming the
  // directory that lacks it. It is counted as without partner, together with WAVE0004.
  EXPECT_EQ(run.out, "merged  WAVE0001.MEM + WAVE0001.MEM + WAVE0001.MEM -> " + prefix +
                         "WAVE0001.MEM (aligned, resampled)\n"
                         "merged  WAVE0002.MEM + WAVE0002.MEM + WAVE0002.MEM -> " +
                         prefix +
                         "WAVE0002.MEM (resampled, resampled)\n"
                         "incomplete  WAVE0003.MEM: no partner in " +
                         slave2 +
                         "\n"
                         "pairs merged: 2, master files without partner: 2, pairs failed: 0\n");
  EXPECT_TRUE(run.err.empty()) << run.err;
  EXPECT_FALSE(fs::exists(prefix + "WAVE0003.MEM"));

  // The chain, pair merge after pair merge, through an intermediate directory.
  fs::create_directory(demo.dir / "first");
  fs::create_directory(demo.dir / "chain");
  // first receives master merged with slave, then chain receives first merged with slave2. The set
  // merge's WAVE0001 and WAVE0002 must match these byte for byte; WAVE0003 is left out because
  // slave2 has no partner for it.
  ASSERT_EQ(RunMemmerge({"merge", "--master", demo.master(), "--slave", demo.slave(), "--output-prefix",
                         (demo.dir / "first").string() + "/"})
                .status,
            kExitOk);
  ASSERT_EQ(RunMemmerge({"merge", "--master", (demo.dir / "first").string(), "--slave", slave2, "--output-prefix",
                         (demo.dir / "chain").string() + "/"})
                .status,
            kExitOk);
  for (const char* name : {"WAVE0001.MEM", "WAVE0002.MEM"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ReadBytes(prefix + name) == ReadBytes(demo.dir / "chain" / name));
  }
}

TEST(MergeCommand, SlaveSetsInJsonAndInThePlan) {
  DemoSet demo;
  const std::string slave2 = (demo.dir / "slave2").string();
  const std::vector<std::string> args = {
      "merge",   "--master", demo.master(), "--slave",         demo.slave(),
      "--slave", slave2,     "--json",      "--output-prefix", (demo.dir / "cli").string() + "/"};
  auto plan_args = args;
  plan_args.push_back("--dry-run");
  // The dry run goes first, while cli is still empty, and it must describe the same sets as the
  // real run.
  const auto plan = RunMemmerge(plan_args);
  const auto run = RunMemmerge(args);
  EXPECT_EQ(plan.status, kExitOk) << plan.err;
  EXPECT_EQ(run.status, kExitOk) << run.err;
  std::vector<nlohmann::json> planned, ran;
  for (const auto* out : {&plan.out, &run.out}) {
    std::istringstream lines(*out);
    std::string line;
    while (std::getline(lines, line)) (out == &plan.out ? planned : ran).push_back(nlohmann::json::parse(line));
  }
  ASSERT_GE(planned.size(), 3u);
  ASSERT_GE(ran.size(), 3u);
  // The first two events are the complete sets WAVE0001 and WAVE0002. Planned and merged events
  // must agree on slaves, slave and output, and each set names two slaves.
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(planned[i]["event"], "planned");
    EXPECT_EQ(ran[i]["event"], "merged");
    EXPECT_EQ(planned[i]["slaves"], ran[i]["slaves"]);
    EXPECT_EQ(planned[i]["slave"], ran[i]["slave"]);
    EXPECT_EQ(planned[i]["output"], ran[i]["output"]);
    EXPECT_EQ(ran[i]["slaves"].size(), 2u);
  }
  EXPECT_EQ(planned[0]["cases"], nlohmann::json::array({"aligned", "resampled"}));
  for (const auto* events : {&planned, &ran}) {
    // The third event in both streams is the incomplete WAVE0003, listing only slave2 as a
    // directory without its partner.
    EXPECT_EQ((*events)[2]["event"], "incomplete");
    EXPECT_EQ((*events)[2]["master"], "WAVE0003.MEM");
    EXPECT_EQ((*events)[2]["directories"], nlohmann::json::array({slave2}));
  }
}

TEST(MergeCommand, InvertSlaveTakesASlaveNumber) {
  DemoSet demo;
  const std::string slave2 = (demo.dir / "slave2").string();
  // Runs a merge of master with both slaves into its own output directory, adding one
  // --invert-slave option per string. create_directory leaves an existing directory as it is, so
  // every bad case can reuse "bad".
  const auto merge = [&](const std::vector<std::string>& inverts, const std::string& out) {
    std::vector<std::string> args = {"merge",   "--master",        demo.master(),
                                     "--slave", demo.slave(),      "--slave",
                                     slave2,    "--output-prefix", (demo.dir / out).string() + "/"};
    for (const auto& invert : inverts) {
      args.push_back("--invert-slave");
      args.push_back(invert);
    }
    fs::create_directory(demo.dir / out);
    return RunMemmerge(args);
  };
  const auto plain = merge({}, "plain");
  // A list without a slave number applies to slave 1, so "1" and "1:1" must give the same bytes.
  // Inverting slave 1 and inverting slave 2 must each change WAVE0001, and differently from each
  // other.
  const auto second = merge({"2:2"}, "second");
  const auto first = merge({"1"}, "first");
  const auto first_numbered = merge({"1:1"}, "first_numbered");
  for (const auto* run : {&plain, &second, &first, &first_numbered}) EXPECT_EQ(run->status, kExitOk) << run->err;
  const auto bytes = [&](const std::string& out) { return ReadBytes(demo.dir / out / "WAVE0001.MEM"); };
  EXPECT_TRUE(bytes("first") == bytes("first_numbered"));
  EXPECT_FALSE(bytes("first") == bytes("plain"));
  EXPECT_FALSE(bytes("second") == bytes("plain"));
  EXPECT_FALSE(bytes("second") == bytes("first"));

  struct Case {
    std::vector<std::string> inverts;
    std::string error;
  };
  // The number before the colon must be 1 or 2 with two slaves. A bare list and "1:2" both name
  // slave 1 and clash, and the channel after the colon keeps the range 1 to 16.
  const Case bad[] = {
      {{"3:1"}, "--invert-slave: \"3\" is not a slave number 1 to 2"},
      {{"0:1"}, "--invert-slave: \"0\" is not a slave number 1 to 2"},
      {{"x:1"}, "--invert-slave: \"x\" is not a slave number 1 to 2"},
      {{"1", "1:2"}, "--invert-slave: slave 1 given twice"},
      {{"2:17"}, "--invert-slave: \"17\" is not a channel position from 1 to 16"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.inverts.front());
    const auto run = merge(c.inverts, "bad");
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(demo.dir / "bad"));
  }
}

TEST(MergeCommand, AtMostFifteenSlaveDirectories) {
  DemoSet demo;
  std::vector<std::string> args = {"merge", "--master", demo.master(), "--output-prefix",
                                   (demo.dir / "cli").string() + "/"};
  // Sixteen --slave options exceed the limit of 15 whatever directory they name; repeating the one
  // slave directory only fills the count.
  for (int s = 0; s < 16; ++s) {
    args.push_back("--slave");
    args.push_back(demo.slave());
  }
  const auto run = RunMemmerge(args);
  EXPECT_EQ(run.status, kExitUsage);
  EXPECT_NE(run.err.find("--slave: at most 15 slave directories"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_empty(demo.dir / "cli"));
}

TEST(DemoCommand, WritesBothSidesAndSaysWhatToTry) {
  TempDir dir;
  // The demo command creates its target directory and writes master, slave and slave2, where
  // slave2 lacks WAVE0003, which is what makes the incomplete set above. It also prints a merge
  // command to try.
  const auto run = RunMemmerge({"demo", (dir / "demo").string()});
  EXPECT_EQ(run.status, kExitOk) << run.err;
  EXPECT_TRUE(fs::exists(dir / "demo" / "master" / "WAVE0004.MEM"));
  EXPECT_TRUE(fs::exists(dir / "demo" / "slave" / "WAVE0003.MEM"));
  EXPECT_TRUE(fs::exists(dir / "demo" / "slave2" / "WAVE0002.MEM"));
  EXPECT_FALSE(fs::exists(dir / "demo" / "slave2" / "WAVE0003.MEM"));
  EXPECT_NE(run.out.find("try: memmerge merge --master"), std::string::npos);
}

}  // namespace
}  // namespace memmerge::cli::testing
