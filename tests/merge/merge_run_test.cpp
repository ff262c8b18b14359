/*
 * Runs whole merges through FakeHost. Recordings are added to side 0 (masters) or side 1 (slaves),
 * each with a time stamp. Run() then pairs, merges and optionally deletes them. The host records
 * each pair's report, the side selections, the deletions and the event passes. Each test changes a
 * few host settings, such as the allowed difference, the prefix, the inverted channels, deletion
 * or hooks, and then checks the RunSummary counts, the files left on disk and the recorded order.
 * Together they fix how masters find slaves by time, when a slave is used again or deleted, and
 * that a failed pair leaves no output or temporary file while the run goes on.
 */
#include "merge/merge_run.h"

#include <gtest/gtest.h>

#include "fake_host.h"
#include "memfile/header_block.h"

namespace memmerge::testing {
namespace {

namespace fs = std::filesystem;

// Gives the error text of a failed pair and an empty string for a merged one, so callers can
// search it with find without checking the outcome first; error() is only read when the pair did
// not merge.
std::string Reason(const PairReport& report) { return report.merged() ? "" : EnglishText(report.outcome.error()); }

// Lists merged pairs as "master+slave" in report order, so one comparison checks both which pairs
// merged and the order the run took them; failed pairs are left out.
std::vector<std::string> MergedMasters(const FakeHost& host) {
  std::vector<std::string> names;
  for (const auto& report : host.reports) {
    if (report.merged()) names.push_back(report.master_name + "+" + report.slave_name);
  }
  return names;
}

// With files on one side only, nothing can pair: a lone slave is counted under no heading at all,
// while a lone master counts as without partner, and neither case selects a side or writes an
// output.
TEST(MergeRun, EmptyCataloguesMergeNothing) {
  {
    SCOPED_TRACE("no master file");
    FakeHost host;
    host.Add(1, "B.MEM", SmallRecording(), "10:00:00");
    const RunSummary summary = host.Run();
    // The sum catches the lone slave being counted under any of the three headings.
    EXPECT_EQ(summary.merged + summary.failed + summary.without_partner, 0);
    EXPECT_TRUE(host.selections.empty());
  }
  {
    SCOPED_TRACE("no slave file");
    FakeHost host;
    host.Add(0, "A.MEM", SmallRecording(), "10:00:00");
    const RunSummary summary = host.Run();
    EXPECT_EQ(summary.without_partner, 1);
    EXPECT_TRUE(host.selections.empty());
    EXPECT_TRUE(fs::is_empty(host.root / "out"));
  }
}

// The allowed difference is a text, and the cases expect the absolute gap between the stamps to be
// compared with its leading number, bound included, whichever side is later: 2.5 admits a 2 s gap
// but refuses 3 s, text with no leading number reads as 0 so only equal stamps pair, and a
// negative limit pairs not even equal ones.
TEST(MergeRun, AllowedDifferenceDecidesAPair) {
  struct Case {
    const char* name;
    std::string master_time, slave_time, allowed;
    bool pairs;
  };
  const Case cases[] = {
      {"exactly the allowed difference", "10:00:05", "10:00:00", "5", true},
      {"one second more", "10:00:06", "10:00:00", "5", false},
      {"slave later by exactly 5", "10:00:00", "10:00:05", "5", true},
      {"2.5 allows 2", "10:00:02", "10:00:00", "2.5", true},
      {"2.5 refuses 3", "10:00:00", "10:00:03", "2.5", false},
      {"not a number reads as 0: equal pairs", "10:00:00", "10:00:00", "abc", true},
      {"not a number reads as 0: 1 s apart", "10:00:01", "10:00:00", "abc", false},
      {"a negative number pairs nothing", "10:00:00", "10:00:00", "-1", false},
      {"leading blanks and a unit", "10:00:04", "10:00:00", "  4 s", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.allowed = c.allowed;
    host.Add(0, "A.MEM", SmallRecording(), c.master_time);
    host.Add(1, "B.MEM", SmallRecording(), c.slave_time);
    const RunSummary summary = host.Run();
    EXPECT_EQ(summary.merged, c.pairs ? 1 : 0);
    // A refused pair leaves the master counted as without partner and no output is written under
    // its name.
    EXPECT_EQ(summary.without_partner, c.pairs ? 0 : 1);
    EXPECT_EQ(fs::exists(host.Output("A.MEM")), c.pairs);
  }
}

// The slave is 1 s after the first master and 2 s before the second, close enough to both, so the
// first pair does not use it up and it serves the second as well.
TEST(MergeRun, OneSlaveServesTwoMasters) {
  FakeHost host;
  host.Add(0, "A1.MEM", SmallRecording(), "10:00:00");
  host.Add(0, "A2.MEM", SmallRecording(), "10:00:03");
  host.Add(1, "B.MEM", SmallRecording(), "10:00:01");
  const RunSummary summary = host.Run();
  EXPECT_EQ(summary.merged, 2);
  EXPECT_EQ(MergedMasters(host), (std::vector<std::string>{"A1.MEM+B.MEM", "A2.MEM+B.MEM"}));
  EXPECT_TRUE(fs::exists(host.Output("A1.MEM")));
  EXPECT_TRUE(fs::exists(host.Output("A2.MEM")));
  // Each pair selects the master into side 0, then the slave into side 1.
  EXPECT_EQ(host.selections, (std::vector<std::string>{"0:A1.MEM", "1:B.MEM", "0:A2.MEM", "1:B.MEM"}));
  EXPECT_EQ(host.events, 2);  // once after each master file
}

// The walk goes through both catalogues in time order. B0 is older than every master and is
// skipped, A1 finds no slave near it, and A2 pairs with B1, 2 s later. B2 at 11:00 is too far from
// both A2 and A3, so A1, A3 and A4 make the three masters without partner.
TEST(MergeRun, WalksPastFilesWithoutPartner) {
  FakeHost host;
  host.Add(0, "A1.MEM", SmallRecording(), "09:00:00");  // before every slave: no partner
  host.Add(0, "A2.MEM", SmallRecording(), "10:00:00");
  host.Add(0, "A3.MEM", SmallRecording(), "12:00:00");  // after every slave: the slaves run out
  host.Add(0, "A4.MEM", SmallRecording(), "13:00:00");
  host.Add(1, "B0.MEM", SmallRecording(), "08:00:00");  // passed over
  host.Add(1, "B1.MEM", SmallRecording(), "10:00:02");
  host.Add(1, "B2.MEM", SmallRecording(), "11:00:00");
  const RunSummary summary = host.Run();
  EXPECT_EQ(MergedMasters(host), (std::vector<std::string>{"A2.MEM+B1.MEM"}));
  EXPECT_EQ(summary.merged, 1);
  EXPECT_EQ(summary.without_partner, 3);
  EXPECT_EQ(host.events, 2);  // the run ends as the slaves run out, without a last event pass
  // The summary text gives merged, without partner and failed, in that order.
  EXPECT_EQ(English(SummaryMessage(summary)), "pairs merged: 1, master files without partner: 3, pairs failed: 0");
}

// The program is asked to end while the window's events run after a master file: the
// run merges and deletes nothing more, the shared slave included.
TEST(MergeRun, AStopRequestEndsTheRunBeforeTheNextMasterFile) {
  FakeHost host;
  host.delete_sources = true;
  host.Add(0, "A1.MEM", SmallRecording(), "10:00:00");
  host.Add(0, "A2.MEM", SmallRecording(), "10:00:03");
  host.Add(1, "B.MEM", SmallRecording(), "10:00:01");
  // The stop flag is raised in the first event pass, which follows A1's pair; A2 is then counted
  // as without partner rather than as failed.
  host.on_events = [](FakeHost& h) { h.stop = true; };
  const RunSummary summary = host.Run();
  EXPECT_EQ(MergedMasters(host), (std::vector<std::string>{"A1.MEM+B.MEM"}));
  EXPECT_EQ(host.deleted, (std::vector<std::string>{"A1.MEM"}));
  EXPECT_TRUE(fs::exists(host.Path(1, "B.MEM")));
  EXPECT_EQ(summary.without_partner, 1);
}

// The output path is the prefix text with the master's name appended and no separator added, so
// the trailing slash in the prefix decides whether the file lands inside the directory.
TEST(MergeRun, OutputIsThePrefixImmediatelyFollowedByTheName) {
  FakeHost host;
  host.prefix = (host.root / "out").string() + "/merged-";
  host.Add(0, "A0001.MEM", SmallRecording(), "10:00:00");
  host.Add(1, "B0001.MEM", SmallRecording(), "10:00:00");
  host.Run();
  EXPECT_TRUE(fs::exists(host.root / "out" / "merged-A0001.MEM"));
  host.prefix = (host.root / "out").string();  // no separator: a name beside the directory
  // Run can be called again on the same host, and the second run uses the changed prefix.
  host.Run();
  EXPECT_TRUE(fs::exists(host.root / "outA0001.MEM"));
}

// The two recordings with an unrecognised signature are added without a time stamp, so they meet
// at time zero and are paired with each other; that pair fails with a reason naming the master,
// while the 10:00 pair still merges.
TEST(MergeRun, UnrecognisedFilesMeetOnTheZeroTimeStampAndFail) {
  FakeHost host;
  RecordingSpec garbage = SmallRecording();
  garbage.signature = "XX";
  host.Add(0, "A0.MEM", garbage, "");
  host.Add(0, "A1.MEM", SmallRecording(), "10:00:00");
  host.Add(1, "B0.MEM", garbage, "");
  host.Add(1, "B1.MEM", SmallRecording(), "10:00:00");
  const RunSummary summary = host.Run();
  // Only two reports are made, because the zero-stamped pair comes first in time and each master
  // has exactly one partner.
  ASSERT_EQ(host.reports.size(), 2u);
  EXPECT_FALSE(host.reports[0].merged());
  EXPECT_EQ(Reason(host.reports[0]),
            (host.directory[0] / "A0.MEM").string() + ": not a recognised recording: signature \"XX\" is not \"HW\"");
  EXPECT_TRUE(host.reports[1].merged());
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(summary.merged, 1);
}

// Every reason for which a pair fails: no output, nothing deleted, the next pair merges.
TEST(MergeRun, AFailedPairLeavesNothingAndTheRunGoesOn) {
  // Each case spoils the first pair, either in the specs before the files are written (prepare) or
  // on disk after cataloguing (after_adding); reason_part is a piece of the expected error text,
  // and affects_every_pair marks a run-wide setting under which the second pair fails too.
  struct Case {
    const char* name;
    std::function<void(FakeHost&, RecordingSpec& master, RecordingSpec& slave)> prepare;
    std::function<void(FakeHost&)> after_adding;
    const char* reason_part;
    bool affects_every_pair = false;  // a setting of the whole run
  };
  const auto at = [](FakeHost& h, int side, const char* name) { return h.Path(side, name); };
  const Case cases[] = {
      {"master not recognised", [](FakeHost&, RecordingSpec& m, RecordingSpec&) { m.model = "8836"; }, nullptr,
       "not a recognised recording: model \"8836\""},
      {"slave unusable", [](FakeHost&, RecordingSpec&, RecordingSpec& s) { s.time_per_div = "0ms"; }, nullptr,
       "unusable recording: time per division \"0ms\" has no number"},
      {"master without active channel", [](FakeHost&, RecordingSpec& m, RecordingSpec&) { m.channels = {}; }, nullptr,
       "no active analog channel"},
      {"slave without samples", [](FakeHost&, RecordingSpec&, RecordingSpec& s) { s.samples = 0; }, nullptr,
       "no samples (total samples 0)"},
      {"header count not beyond the channel blocks",
       [](FakeHost&, RecordingSpec& m, RecordingSpec&) { m.header_block_count = "2"; }, nullptr,
       "header block count 2 does not lie beyond the last channel block 2"},
      {"slave counts per division 0", [](FakeHost&, RecordingSpec&, RecordingSpec& s) { s.counts_per_div = "0"; },
       nullptr, "counts per division is 0"},
      // 5 V x 1E308 / 1 overflows: written, the range would read "INFmV" and say nothing.
      {"slave range beyond what a range holds on the master's scale",
       [](FakeHost&, RecordingSpec& m, RecordingSpec& s) {
         m.counts_per_div = "1E308";
         s.counts_per_div = "1";
         s.channels = {{.slot = 0, .range = "5V"}, {.slot = 1, .range = "5V"}};
       },
       nullptr, "channel block 1: range \"5V\" on the master's scale is INF, not a number a range can hold"},
      {"value limit",
       [](FakeHost&, RecordingSpec& m, RecordingSpec& s) {
         // The changed master model makes slave values be multiplied by 4, and 30000 x 4 = 120000,
         // which 16 bits cannot hold.
         m.model = "MR8880";
         s.value = [](std::int64_t, int) { return 30000; };
       },
       nullptr, "times 4 does not fit 16 bits"},
      {"more samples than the record when resampling",
       [](FakeHost&, RecordingSpec& m, RecordingSpec& s) {
         // A 50 % master pre-trigger against a slave record of 0.01 division makes placing the
         // slave ask for more samples than its record has.
         m.pretrigger_percent = "50";
         s.record_length_div = "0.01";
       },
       nullptr, "samples exceed the record of 2 samples"},
      {"source deleted after cataloguing", nullptr, [&](FakeHost& h) { fs::remove(at(h, 1, "B1.MEM")); },
       "B1.MEM: cannot open: No such file or directory"},
      {"source truncated", nullptr, [&](FakeHost& h) { fs::resize_file(at(h, 0, "A1.MEM"), 18 * 512 + 3); },
       "is shorter than its data section, which ends at byte 9232"},
      {"output directory missing", nullptr, [](FakeHost& h) { h.prefix = (h.root / "nowhere").string() + "/Σ"; },
       "nowhere does not exist", true},
      {"output is the master source", nullptr, [](FakeHost& h) { h.prefix = h.directory[0].string() + "/"; },
       "output would overwrite a recording of the master directory", true},
      {"output is another slave recording", nullptr,
       [](FakeHost& h) {
         // Writing into the slave directory is refused only where the name is that of a slave
         // recording, so a slave named A1.MEM is added; the second master's output, A2.MEM,
         // clashes with nothing and merges.
         h.prefix = h.directory[1].string() + "/";
         h.Add(1, "A1.MEM", SmallRecording(), "23:00:00");
       },
       "output would overwrite a recording of the slave directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.delete_sources = true;
    RecordingSpec bad_master = SmallRecording(), bad_slave = SmallRecording();
    if (c.prepare) c.prepare(host, bad_master, bad_slave);
    host.Add(0, "A1.MEM", bad_master, "10:00:00");
    host.Add(0, "A2.MEM", SmallRecording(), "11:00:00");
    host.Add(1, "B1.MEM", bad_slave, "10:00:00");
    host.Add(1, "B2.MEM", SmallRecording(), "11:00:00");
    if (c.after_adding) c.after_adding(host);
    // This is taken before the run because one case removes B1 itself; the run must leave B1
    // exactly as it found it.
    const bool slave_present = fs::exists(host.Path(1, "B1.MEM"));

    const RunSummary summary = host.Run();
    ASSERT_GE(host.reports.size(), 2u);
    EXPECT_FALSE(host.reports[0].merged());
    EXPECT_NE(Reason(host.reports[0]).find(c.reason_part), std::string::npos) << Reason(host.reports[0]);
    // The failed pair's master stays even though delete_sources is on.
    EXPECT_TRUE(fs::exists(host.Path(0, "A1.MEM")));
    EXPECT_EQ(fs::exists(host.Path(1, "B1.MEM")), slave_present);
    if (c.affects_every_pair) {
      EXPECT_EQ(summary.failed, 2);
      EXPECT_TRUE(host.deleted.empty());
    } else {
      EXPECT_EQ(summary.failed, 1);
      EXPECT_TRUE(host.reports[1].merged()) << Reason(host.reports[1]);
      // Only the merged second pair's sources are deleted, master first.
      EXPECT_EQ(host.deleted, (std::vector<std::string>{"A2.MEM", "B2.MEM"}));
    }
    // No temporary file is left anywhere.
    for (const auto& entry : fs::recursive_directory_iterator(host.root.path())) {
      // The test expects temporary outputs to carry "memmerge-partial" in their names, so any file
      // left with it means a failed pair was not cleaned up.
      EXPECT_EQ(entry.path().filename().string().find("memmerge-partial"), std::string::npos) << entry.path();
    }
  }
}

// A pair that fails, here because its slave has counts per division 0, must not touch a file
// already at the output path; its three bytes read back unchanged.
TEST(MergeRun, FailedPairKeepsAnEarlierOutput) {
  FakeHost host;
  RecordingSpec bad = SmallRecording();
  bad.counts_per_div = "0";
  host.Add(0, "A.MEM", SmallRecording(), "10:00:00");
  host.Add(1, "B.MEM", bad, "10:00:00");
  WriteBytes(host.Output("A.MEM"), {1, 2, 3});
  host.Run();
  EXPECT_EQ(ReadBytes(host.Output("A.MEM")), (std::vector<std::uint8_t>{1, 2, 3}));
}

// With two pairs sharing B.MEM, the slave is deleted only after the second pair, and the on_pair
// hook records that it still exists when A2's pair is reported.
TEST(MergeRun, SharedSlaveIsDeletedAfterItsLastPair) {
  FakeHost host;
  host.delete_sources = true;
  host.Add(0, "A1.MEM", SmallRecording(), "10:00:00");
  host.Add(0, "A2.MEM", SmallRecording(), "10:00:03");
  host.Add(1, "B.MEM", SmallRecording(), "10:00:01");
  bool slave_there_for_second_pair = false;
  host.on_pair = [&](FakeHost& h, const PairReport& report) {
    if (report.master_name == "A2.MEM") slave_there_for_second_pair = fs::exists(h.Path(1, "B.MEM"));
  };
  host.Run();
  EXPECT_TRUE(slave_there_for_second_pair);
  EXPECT_EQ(host.deleted, (std::vector<std::string>{"A1.MEM", "A2.MEM", "B.MEM"}));
  EXPECT_TRUE(fs::exists(host.Output("A1.MEM")));
  EXPECT_TRUE(fs::exists(host.Output("A2.MEM")));
}

// When the second pair on the shared slave fails, both A2 and B.MEM are kept, and only A1, whose
// pair merged, is deleted.
TEST(MergeRun, SharedSlaveSurvivesWhenOneOfItsPairsFails) {
  FakeHost host;
  host.delete_sources = true;
  RecordingSpec unusable = SmallRecording();
  unusable.time_per_div = "0ms";
  host.Add(0, "A1.MEM", SmallRecording(), "10:00:00");
  host.Add(0, "A2.MEM", unusable, "10:00:03");
  host.Add(1, "B.MEM", SmallRecording(), "10:00:01");
  host.Run();
  EXPECT_EQ(host.deleted, (std::vector<std::string>{"A1.MEM"}));
  EXPECT_TRUE(fs::exists(host.Path(0, "A2.MEM")));
  EXPECT_TRUE(fs::exists(host.Path(1, "B.MEM")));
}

// With no slave shared, each slave is deleted right after its master once the walk is done with
// it, which gives the interleaved order A1, B1, A2, B2.
TEST(MergeRun, SlaveIsDeletedWhenTheWalkMovesPastIt) {
  FakeHost host;
  host.delete_sources = true;
  host.Add(0, "A1.MEM", SmallRecording(), "10:00:00");
  host.Add(0, "A2.MEM", SmallRecording(), "11:00:00");
  host.Add(1, "B1.MEM", SmallRecording(), "10:00:00");
  host.Add(1, "B2.MEM", SmallRecording(), "11:00:00");
  host.Run();
  EXPECT_EQ(host.deleted, (std::vector<std::string>{"A1.MEM", "B1.MEM", "A2.MEM", "B2.MEM"}));
}

// delete_sources is left unset here, and a merged pair then keeps both of its sources.
TEST(MergeRun, UncheckedDeletionKeepsEverySource) {
  FakeHost host;
  host.Add(0, "A.MEM", SmallRecording(), "10:00:00");
  host.Add(1, "B.MEM", SmallRecording(), "10:00:00");
  host.Run();
  EXPECT_TRUE(host.deleted.empty());
  EXPECT_TRUE(fs::exists(host.Path(0, "A.MEM")));
  EXPECT_TRUE(fs::exists(host.Path(1, "B.MEM")));
}

// Inverted indices 0..15 are master rows and 16..31 slave rows, so 0 is master channel 1 and 17 is
// slave channel 2.
TEST(MergeRun, InvertedChannelsOfTheSettingsAreNegated) {
  FakeHost host;
  host.inverted = {0, 17};
  host.Add(0, "A.MEM", SmallRecording(), "10:00:00");
  host.Add(1, "B.MEM", SmallRecording(), "10:00:00");
  host.Run();
  const auto out = ReadBytes(host.Output("A.MEM"));
  const std::size_t sample1 = 20 * 512 + 8;                     // F1 18 + 2; sample 1 of 4 words
  // Each word's second byte holds these small values, so negation shows there as the
  // two's-complement byte of -10.
  EXPECT_EQ(out[sample1 + 1], static_cast<std::uint8_t>(-10));  // master ch1 inverted: 10 -> -10
  EXPECT_EQ(out[sample1 + 3], 11);                              // master ch2 as is
  EXPECT_EQ(out[sample1 + 5], 10);                              // slave ch1 as is
  EXPECT_EQ(out[sample1 + 7], static_cast<std::uint8_t>(-11));  // slave ch2 inverted
}

}  // namespace
}  // namespace memmerge::testing
