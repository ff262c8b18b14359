// One master and several slaves merged in one pass: the file and the failure of the chain
// of pair merges ((M + S1) + S2) + ..., each merge taking the previous file as its master.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "align/alignment.h"
#include "catalogue/catalogue_build.h"
#include "memfile/mem_writer.h"
#include "merge/pair_merge.h"
#include "merge/set_merge.h"
#include "merge/set_preview.h"
#include "merge/set_run.h"
#include "merge_fixture.h"
#include "support/temp_dir.h"

namespace memmerge::testing {
namespace {

// Settings of one generated recording, handed to a RecordingSpec by SpecOf. The defaults give a
// 2-channel, 60-sample file at 1 ms per division, starting at 10:00:00.
struct Source {
  std::string model = "8835";
  int channels = 2;
  std::int64_t samples = 60;
  std::string samples_per_div = "100";
  std::string record_length_div = "1";
  std::string pretrigger_percent = "0";
  std::string time_per_div = "1ms";
  int low = -2000;  // values drawn from low..high
  int high = 2000;
  std::string start_time = "10:00:00";
  int slot_step = 1;  // 2: every other channel slot, the ones between inactive
  std::string counts_per_div = "1600";
};

// Turns a Source into a RecordingSpec whose values are drawn once from a generator seeded with
// seed. The same Source and seed therefore write the same file, which lets a test put one signal
// into two files.
RecordingSpec SpecOf(const Source& source, unsigned seed) {
  RecordingSpec spec;
  spec.model = source.model;
  spec.samples_per_div = source.samples_per_div;
  spec.record_length_div = source.record_length_div;
  spec.pretrigger_percent = source.pretrigger_percent;
  spec.time_per_div = source.time_per_div;
  spec.start_time = source.start_time;
  spec.channels.clear();
  // Channel c goes to slot c × slot_step: with slot_step 2 and three channels, the slots are 0, 2
  // and 4.
  for (int c = 0; c < source.channels; ++c) spec.channels.push_back({.slot = c * source.slot_step});
  spec.counts_per_div = source.counts_per_div;
  spec.samples = source.samples;
  std::mt19937 random(seed);
  // Values are stored sample-major: sample k of channel c sits at k × channels + c.
  std::vector<int> values(static_cast<std::size_t>(source.samples * source.channels));
  std::uniform_int_distribution<int> draw(source.low, source.high);
  for (int& v : values) v = draw(random);
  const int channels = source.channels;
  // The lambda captures the values and the channel count by copy, so the spec stays usable after
  // this function returns.
  spec.value = [values, channels](std::int64_t k, int c) { return values[static_cast<std::size_t>(k * channels + c)]; };
  return spec;
}

// The chain, file by file, through the single pair merge; the bytes of its last file or
// the text of the error it stopped with.
struct Outcome {
  // Empty whenever error is set.
  std::vector<std::uint8_t> bytes;
  std::string error;
};

// How the slaves are placed: the interpolation for all, each slave's delay and drift
// (missing ones: none).
struct Placement {
  // One interpolation shared by every resampled slave of the set.
  Resampling resampling = Resampling::Linear;
  // Indexed by slave. A slave past the end of the vector, or holding nullopt, is placed by its
  // trigger alone.
  std::vector<std::optional<TimeCorrection>> corrections;
};

// Merges slaves[0] into M.MEM as chain0.MEM, then each next slave into the previous output,
// reading each step's headers from the files it merges. Returns the last file's bytes, or the
// English text of the first error, which stops the chain. With no slaves it returns M.MEM's bytes.
Outcome Chain(const TempDir& dir, const std::vector<std::filesystem::path>& slaves, ChannelSet master_inverted,
              const std::vector<ChannelSet>& slave_inverted, const Placement& placement = {}) {
  std::filesystem::path master = dir / "M.MEM";
  for (std::size_t s = 0; s < slaves.size(); ++s) {
    const std::filesystem::path output = dir / ("chain" + std::to_string(s) + ".MEM");
    const auto master_header = ReadRecordingHeader(master);
    const auto slave_header = ReadRecordingHeader(slaves[s]);
    // The master's header is checked before the slave's, so when both are unreadable the error
    // names the master.
    if (!master_header) return {{}, EnglishText(master_header.error())};
    if (!slave_header) return {{}, EnglishText(slave_header.error())};
    // The master's invert boxes apply on the first step only. Later masters already hold the
    // negated columns, and inverting them again would undo that. A step beyond the end of the
    // correction list gets nullopt.
    const PairRequest request{master,
                              slaves[s],
                              output,
                              *master_header,
                              *slave_header,
                              s == 0 ? master_inverted : ChannelSet{},
                              slave_inverted[s],
                              placement.resampling,
                              s < placement.corrections.size() ? placement.corrections[s] : std::nullopt};
    const auto merged = MergePair(request);
    if (!merged) return {{}, EnglishText(merged.error())};
    // The output just written becomes the next step's master.
    master = output;
  }
  return {ReadBytes(master), {}};
}

// Merges all slaves in one call to detail::MergeSetInChunks, with the given chunk rows (nullopt
// for the default) and thread count. Results come back in Chain's form, so the two compare
// directly.
Outcome OnePass(const TempDir& dir, const std::vector<std::filesystem::path>& slaves, ChannelSet master_inverted,
                const std::vector<ChannelSet>& slave_inverted, std::optional<ChunkRows> rows,
                ChunkPipeline::Threads threads = ChunkPipeline::Threads::Two, const Placement& placement = {}) {
  const std::filesystem::path output = dir / "set.MEM";
  // Removed first so the existence check below sees only this call's output; the tests call
  // OnePass repeatedly in one directory.
  std::filesystem::remove(output);
  const auto master_header = ReadRecordingHeader(dir / "M.MEM");
  std::vector<RecordingHeader> slave_headers;
  // value() throws on an unreadable slave header, and the master header is dereferenced directly,
  // so every header must be readable.
  for (const auto& slave : slaves) slave_headers.push_back(ReadRecordingHeader(slave).value());
  const SetRequest request{dir / "M.MEM",        slaves,          output,         *master_header,
                           slave_headers,        master_inverted, slave_inverted, placement.resampling,
                           placement.corrections};
  const auto merged = detail::MergeSetInChunks(request, rows, threads);
  if (!merged) {
    // A failed set must leave no partial output behind.
    EXPECT_FALSE(std::filesystem::exists(output)) << "a failed set leaves no file";
    return {{}, EnglishText(merged.error())};
  }
  const auto bytes = ReadBytes(output);
  // The reported output size must equal the size of the file written.
  EXPECT_EQ(merged->output_bytes, bytes.size());
  return {bytes, {}};
}

// One chain scenario: the master and slave sources, their invert positions, and whether the chain
// must end in an error.
struct ChainCase {
  std::string name;
  Source master;
  std::vector<Source> slaves;
  std::vector<int> master_inverted;              // positions, 0-based
  std::vector<std::vector<int>> slave_inverted;  // per slave
  bool fails = false;                            // the chain stops with an error
};

// Sets one bit per listed position; a repeated position sets the same bit again.
ChannelSet Positions(const std::vector<int>& positions) {
  ChannelSet set;
  for (int p : positions) set.set(static_cast<std::size_t>(p));
  return set;
}

// For each case, writes the files and runs the chain. It then requires the one-pass merge to give
// the same bytes or the same error text under three chunkings.
TEST(SetMerge, OnePassWritesTheChainOfPairMerges) {
  Source mr8880{.model = "MR8880", .channels = 3};
  // The same samples per division at half the time per division, so twice the master's rate, with
  // 101 samples.
  Source fast{.samples = 101, .time_per_div = "500us"};  // twice the rate
  // A 10 % pre-trigger against the master's 0, so this slave is not aligned although its rate
  // matches.
  Source pretrigger{.samples = 70, .pretrigger_percent = "10"};
  Source long_slave{.samples = 101, .record_length_div = "1"};
  Source loud{.low = 9000, .high = 12000};  // x4 leaves 16 bits onto an MR8880 master
  // Every value is -32768, the one 16-bit value with no negation, so inverting any of its channels
  // fails.
  Source minimum{.low = -32768, .high = -32768};
  // Half the default rate, so the default-rate and fast slaves are sampled faster than it.
  Source slow_master{.samples = 50, .time_per_div = "2ms"};
  // Each case gives the name, master, slaves, master invert positions, per-slave invert positions
  // and fails, which is false when left out.
  const std::vector<ChainCase> cases = {
      {"aligned, same model", {}, {{}, {}, {}}, {}, {{}, {}, {}}},
      {"formats mixed", {}, {mr8880, {}, mr8880}, {}, {{}, {}, {}}},
      {"MR8880 master", mr8880, {{}, mr8880, {.channels = 4}}, {}, {{}, {}, {}}},
      {"rates and pre-triggers", {}, {fast, pretrigger, long_slave}, {}, {{}, {}, {}}},
      {"slow master", slow_master, {fast, {}, pretrigger}, {}, {{}, {}, {}}},
      {"inversions", {.channels = 3}, {fast, {}, mr8880}, {0, 2}, {{1}, {0, 1}, {2}}},
      {"inversions on an MR8880 master", mr8880, {{}, pretrigger}, {1}, {{0}, {1}}},
      {"eight slaves",
       {.channels = 1},
       std::vector<Source>(8, Source{.channels = 1}),
       {},
       std::vector<std::vector<int>>(8)},
      {"channel slots with gaps",
       {.channels = 3, .slot_step = 2},
       {{.channels = 2, .slot_step = 2}, fast},
       {},
       {{}, {}}},
      {"other counts per division", {.counts_per_div = "1250"}, {{}, {.counts_per_div = "2000"}}, {}, {{}, {}}},
      {"fault in the second slave", mr8880, {{}, loud}, {}, {{}, {}}, true},
      {"a later slave that cannot be merged", {}, {{}, {.counts_per_div = "0"}}, {}, {{}, {}}, true},
      {"a faulty first slave before a later one that cannot be merged",
       mr8880,
       {loud, {.counts_per_div = "0"}},
       {},
       {{}, {}},
       true},
      {"a later slave with more samples than its record",
       {},
       {{}, {.samples = 120, .time_per_div = "500us"}},
       {},
       {{}, {}},
       true},
      {"faults in both slaves: the first step's", mr8880, {loud, loud}, {}, {{}, {}}, true},
      {"fault in a resampled third slave",
       mr8880,
       {{}, fast, Source{.samples = 101, .time_per_div = "500us", .low = 9000, .high = 12000}},
       {},
       {{}, {}, {}},
       true},
      {"a minimum that cannot be inverted, second slave", {}, {{}, minimum}, {}, {{}, {0}}, true},
      {"inverted master fault and a later slave fault",
       {.low = -32768, .high = -32768},
       {{}, minimum},
       {0},
       {{}, {0}},
       true},
  };
  // Incremented for every file written, so no two files in this test share a seed.
  unsigned seed = 1;
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(WriteRecording(dir / "M.MEM", SpecOf(c.master, seed++)));
    std::vector<std::filesystem::path> slaves;
    std::vector<ChannelSet> slave_inverted;
    for (std::size_t s = 0; s < c.slaves.size(); ++s) {
      slaves.push_back(dir / ("S" + std::to_string(s + 1) + ".MEM"));
      ASSERT_TRUE(WriteRecording(slaves.back(), SpecOf(c.slaves[s], seed++)));
      slave_inverted.push_back(Positions(c.slave_inverted[s]));
    }
    const ChannelSet master_inverted = Positions(c.master_inverted);
    const Outcome chain = Chain(dir, slaves, master_inverted, slave_inverted);
    // The chain must fail in exactly the cases marked fails; the error text is shown when it does
    // not.
    ASSERT_EQ(!chain.error.empty(), c.fails) << chain.error;
    // Default chunks and two explicit row settings; whatever the chunking, the result must match
    // the chain's.
    for (const auto& rows : {std::optional<ChunkRows>{}, std::optional<ChunkRows>{ChunkRows{7, 3}},
                             std::optional<ChunkRows>{ChunkRows{1, 2}}}) {
      const Outcome one_pass = OnePass(dir, slaves, master_inverted, slave_inverted, rows);
      // On failure both sides hold empty bytes, so the byte check still holds, and the error texts
      // must agree word for word.
      EXPECT_EQ(one_pass.error, chain.error);
      EXPECT_TRUE(one_pass.bytes == chain.bytes) << "the one-pass file differs from the chain's";
    }
  }
}

// Each slave placed by its own delay and drift, linearly or by the sinc: every step of the
// chain with its slave's correction, a slave without one by the trigger alone.
TEST(SetMerge, OnePassWritesTheChainWithEachSlavesCorrection) {
  // A correction scenario; corrections and slave_inverted run parallel to slaves.
  struct Case {
    std::string name;
    Source master;
    std::vector<Source> slaves;
    std::vector<std::optional<TimeCorrection>> corrections;
    std::vector<std::vector<int>> slave_inverted;
    std::vector<int> master_inverted;
    std::string failing;  // the file the error names; empty: the set merges
  };
  const Source mr8880{.model = "MR8880", .channels = 3, .samples = 300, .record_length_div = "3"};
  const Source plain{.samples = 300, .record_length_div = "3"};
  const Source fast{.samples = 301, .record_length_div = "3", .time_per_div = "500us"};
  const Source pretrigger{.samples = 300, .record_length_div = "3", .pretrigger_percent = "10"};
  const Source loud{.samples = 300, .record_length_div = "3", .low = 9000, .high = 12000};
  const TimeCorrection late{2.5e-5, 30};     // 2.5 master samples, a fast clock
  const TimeCorrection early{-1.3e-4, -80};  // the slave's trigger before the master's
  const std::vector<Case> cases = {
      {"the second slave corrected, the first not", plain, {plain, plain}, {std::nullopt, late}, {{}, {}}, {}, ""},
      {"the first corrected, the second not", plain, {fast, pretrigger}, {early, std::nullopt}, {{}, {}}, {}, ""},
      {"each its own", mr8880, {fast, plain, pretrigger}, {late, std::nullopt, early}, {{}, {}, {}}, {}, ""},
      {"with inversions", plain, {plain, fast}, {std::nullopt, early}, {{1}, {0, 1}}, {0}, ""},
      {"a fault in a corrected later slave", mr8880, {plain, loud}, {std::nullopt, late}, {{}, {}}, {}, "S2.MEM"},
  };
  // Seeds from 300 keep every file of these cases distinct from each other.
  unsigned seed = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(WriteRecording(dir / "M.MEM", SpecOf(c.master, seed++)));
    std::vector<std::filesystem::path> slaves;
    std::vector<ChannelSet> slave_inverted;
    for (std::size_t s = 0; s < c.slaves.size(); ++s) {
      slaves.push_back(dir / ("S" + std::to_string(s + 1) + ".MEM"));
      ASSERT_TRUE(WriteRecording(slaves.back(), SpecOf(c.slaves[s], seed++)));
      slave_inverted.push_back(Positions(c.slave_inverted[s]));
    }
    const ChannelSet master_inverted = Positions(c.master_inverted);
    // Each case runs once per interpolation over the same files.
    for (const Resampling resampling : {Resampling::Linear, Resampling::Sinc}) {
      SCOPED_TRACE(resampling == Resampling::Sinc ? "sinc" : "linear");
      const Placement placement{resampling, c.corrections};
      const Outcome chain = Chain(dir, slaves, master_inverted, slave_inverted, placement);
      // A failing case only needs the named file to appear in the error; a passing one must not
      // fail at all.
      if (!c.failing.empty()) {
        EXPECT_NE(chain.error.find(c.failing), std::string::npos) << chain.error;
      } else {
        ASSERT_TRUE(chain.error.empty()) << chain.error;
      }
      for (const auto& rows : {std::optional<ChunkRows>{}, std::optional<ChunkRows>{ChunkRows{7, 3}},
                               std::optional<ChunkRows>{ChunkRows{1, 2}}}) {
        // Every chunking is run with one thread and with two, each compared to the chain.
        for (const auto threads : {ChunkPipeline::Threads::One, ChunkPipeline::Threads::Two}) {
          SCOPED_TRACE(rows ? std::to_string(rows->merged) + " rows a chunk" : "default chunks");
          const Outcome one_pass = OnePass(dir, slaves, master_inverted, slave_inverted, rows, threads, placement);
          EXPECT_EQ(one_pass.error, chain.error);
          EXPECT_TRUE(one_pass.bytes == chain.bytes) << "the one-pass file differs from the chain's";
        }
      }
    }
  }
}

// A later slave cut short fails the set as it fails its own merge of the chain, unless
// an earlier step fails first.
TEST(SetMerge, ALaterSlaveCutShortFailsAsItsStepDoes) {
  // With a loud first slave, the MR8880 master's first step fails and the chain stops there. The
  // error must then name S1.MEM instead of S2.MEM.
  for (const bool faulty_first : {false, true}) {
    SCOPED_TRACE(faulty_first ? "after a faulty first slave" : "after a sound first slave");
    TempDir dir;
    ASSERT_TRUE(WriteRecording(dir / "M.MEM", SpecOf({.model = "MR8880"}, 1)));
    ASSERT_TRUE(
        WriteRecording(dir / "S1.MEM", SpecOf(faulty_first ? Source{.low = 9000, .high = 12000} : Source{}, 2)));
    ASSERT_TRUE(WriteRecording(dir / "S2.MEM", SpecOf({}, 3)));
    // Drops the last three bytes of S2.MEM, so the file is shorter than written.
    std::filesystem::resize_file(dir / "S2.MEM", std::filesystem::file_size(dir / "S2.MEM") - 3);
    const std::vector<std::filesystem::path> slaves = {dir / "S1.MEM", dir / "S2.MEM"};
    const Outcome chain = Chain(dir, slaves, {}, {{}, {}});
    ASSERT_FALSE(chain.error.empty());
    EXPECT_NE(chain.error.find(faulty_first ? "S1.MEM" : "S2.MEM"), std::string::npos) << chain.error;
    // The one-pass set must stop with the chain's error text exactly.
    EXPECT_EQ(OnePass(dir, slaves, {}, {{}, {}}, ChunkRows{5, 2}).error, chain.error);
  }
}

// Here 8 + 8 + 1 channels make 17, and the one-pass merge must refuse with that count in its
// message.
TEST(SetMerge, ASetOfMoreThanSixteenChannelsFailsBeforeAnythingIsWritten) {
  TempDir dir;
  ASSERT_TRUE(WriteRecording(dir / "M.MEM", SpecOf({.channels = 8}, 1)));
  ASSERT_TRUE(WriteRecording(dir / "S1.MEM", SpecOf({.channels = 8}, 2)));
  ASSERT_TRUE(WriteRecording(dir / "S2.MEM", SpecOf({.channels = 1}, 3)));
  const auto outcome = OnePass(dir, {dir / "S1.MEM", dir / "S2.MEM"}, {}, {{}, {}}, std::nullopt);
  EXPECT_NE(outcome.error.find("17 channels together, more than the 16"), std::string::npos) << outcome.error;
}

// Here 8 + 4 + 4 make exactly 16, which merges; the second slave is resampled from twice the
// master's rate.
TEST(SetMerge, SixteenChannelsMergeAsTheChainDoes) {
  TempDir dir;
  ASSERT_TRUE(WriteRecording(dir / "M.MEM", SpecOf({.channels = 8}, 1)));
  ASSERT_TRUE(WriteRecording(dir / "S1.MEM", SpecOf({.channels = 4}, 2)));
  ASSERT_TRUE(WriteRecording(dir / "S2.MEM", SpecOf({.channels = 4, .time_per_div = "500us"}, 3)));
  const std::vector<std::filesystem::path> slaves = {dir / "S1.MEM", dir / "S2.MEM"};
  const Outcome chain = Chain(dir, slaves, {}, {{}, {}});
  ASSERT_TRUE(chain.error.empty()) << chain.error;
  EXPECT_TRUE(OnePass(dir, slaves, {}, {{}, {}}, std::nullopt).bytes == chain.bytes);
}

// The slaves' columns are shared out between two threads, whole steps each: the file and
// the failure must be those of the calling thread alone, wherever a step's columns are
// computed and whichever step fails first.
TEST(SetMerge, TwoThreadsWriteWhatTheCallingThreadAloneWrites) {
  struct Case {
    std::string name;
    Source master;
    std::vector<Source> slaves;
    std::vector<int> master_inverted;
    std::vector<std::vector<int>> slave_inverted;
    std::string failing;  // the file the error names; empty: the set merges
    std::size_t cut = 0;  // when failing, the slave (1-based) cut short by a few bytes
  };
  // Long enough for many chunks; a resampled slave is dearer than an aligned one, so the
  // slaves land on both threads.
  const Source master{.samples = 450, .record_length_div = "5"};
  const Source mr8880{.model = "MR8880", .channels = 3, .samples = 450, .record_length_div = "5"};
  const Source fast{.samples = 501, .record_length_div = "5", .time_per_div = "500us"};
  const Source pretrigger{.samples = 480, .record_length_div = "5", .pretrigger_percent = "10"};
  const Source slow{.channels = 3, .samples = 240, .record_length_div = "5", .time_per_div = "2ms"};
  const auto loud = [](Source source) {  // x4 leaves 16 bits onto an MR8880 master
    source.low = 9000;
    source.high = 12000;
    return source;
  };
  // In the one-channel master case, six 2-channel slaves bring the set to 13 channels.
  const std::vector<Case> cases = {
      {"formats, rates and pre-triggers", mr8880, {master, fast, pretrigger, slow}, {}, {{}, {}, {}, {}}, ""},
      {"inversions", mr8880, {fast, master, slow}, {0, 2}, {{1}, {0, 1}, {2}}, ""},
      {"one slave per channel slot left",
       {.channels = 1, .samples = 450, .record_length_div = "5"},
       std::vector<Source>(6, fast),
       {},
       std::vector<std::vector<int>>(6),
       ""},
      {"fault in a later resampled slave", mr8880, {master, fast, loud(fast)}, {}, {{}, {}, {}}, "S3.MEM"},
      {"fault in a later aligned slave", mr8880, {fast, pretrigger, loud(master)}, {}, {{}, {}, {}}, "S3.MEM"},
      {"faults in every slave: the first step's",
       mr8880,
       {loud(master), loud(fast), loud(slow)},
       {},
       {{}, {}, {}},
       "S1.MEM"},
      {"a faulty first slave beside a dearer faulty one", mr8880, {loud(master), loud(fast)}, {}, {{}, {}}, "S1.MEM"},
      {"a later slave cut short", master, {fast, master, pretrigger}, {}, {{}, {}, {}}, "S3.MEM", 3},
      {"a later slave cut short after a faulty one", mr8880, {fast, loud(slow), master}, {}, {{}, {}, {}}, "S2.MEM", 3},
  };
  unsigned seed = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(WriteRecording(dir / "M.MEM", SpecOf(c.master, seed++)));
    std::vector<std::filesystem::path> slaves;
    std::vector<ChannelSet> slave_inverted;
    for (std::size_t s = 0; s < c.slaves.size(); ++s) {
      slaves.push_back(dir / ("S" + std::to_string(s + 1) + ".MEM"));
      ASSERT_TRUE(WriteRecording(slaves.back(), SpecOf(c.slaves[s], seed++)));
      slave_inverted.push_back(Positions(c.slave_inverted[s]));
    }
    // cut is 1-based, so slave cut − 1 loses its last three bytes before any merge runs.
    if (c.cut > 0) std::filesystem::resize_file(slaves[c.cut - 1], std::filesystem::file_size(slaves[c.cut - 1]) - 3);
    const ChannelSet master_inverted = Positions(c.master_inverted);
    // Four chunkings, from the default down to small chunks, each run with one thread and with
    // two.
    for (const auto& rows : {std::optional<ChunkRows>{}, std::optional<ChunkRows>{ChunkRows{64, 5}},
                             std::optional<ChunkRows>{ChunkRows{7, 3}}, std::optional<ChunkRows>{ChunkRows{1, 2}}}) {
      SCOPED_TRACE(rows ? std::to_string(rows->merged) + " rows a chunk" : "default chunks");
      // The single-thread run is the reference here; the two-thread run must reproduce its bytes
      // and its error text.
      const Outcome alone = OnePass(dir, slaves, master_inverted, slave_inverted, rows, ChunkPipeline::Threads::One);
      const Outcome shared = OnePass(dir, slaves, master_inverted, slave_inverted, rows, ChunkPipeline::Threads::Two);
      if (c.failing.empty()) {
        EXPECT_TRUE(alone.error.empty()) << alone.error;
      } else {
        EXPECT_NE(alone.error.find(c.failing), std::string::npos) << alone.error;
      }
      EXPECT_EQ(shared.error, alone.error);
      EXPECT_TRUE(shared.bytes == alone.bytes) << "two threads wrote another file";
    }
  }
}

// A run over directories, with a record of what it reported.
class SetHost : public RunObserver {
 public:
  // Keeps every finished pair's report in order of arrival.
  void PairFinished(const PairReport& report) override { reports.push_back(report); }
  // Records the master's name and the number of directories passed, for example B.MEM:1.
  void MasterIncomplete(const std::string& master, const std::vector<std::filesystem::path>& directories) override {
    incomplete.push_back(master + ":" + std::to_string(directories.size()));
  }
  void SourceDeleted(const std::filesystem::path& path) override {
    // Records the source as its directory and file name, for example m/A.MEM.
    deleted.push_back(path.parent_path().filename().string() + "/" + path.filename().string());
  }

  // Creates the directory under root when needed and writes the recording with the host's next
  // seed.
  void Add(const std::string& directory, const std::string& name, const Source& source) {
    std::filesystem::create_directories(root / directory);
    ASSERT_TRUE(WriteRecording(root / directory / name, SpecOf(source, seed++)));
  }
  // Catalogues one directory; value() throws if cataloguing fails.
  RunSide Side(const std::string& directory) const {
    return RunSide{BuildCatalogue(root / directory).value().catalogue, root / directory};
  }
  // Runs a set merge of directory m against slave directories s1 to sN, with this host as the
  // observer.
  RunSummary Run(const MergeSettings& settings, int slaves) {
    std::vector<RunSide> sides;
    for (int s = 1; s <= slaves; ++s) sides.push_back(Side("s" + std::to_string(s)));
    return RunSetMerge(settings, Side("m"), sides, *this);
  }
  // Previews the same sides without merging, for comparison with Run.
  SetRunPreview Plan(const MergeSettings& settings, int slaves) const {
    std::vector<RunSide> sides;
    for (int s = 1; s <= slaves; ++s) sides.push_back(Side("s" + std::to_string(s)));
    return PreviewSetRun(settings, Side("m"), sides);
  }

  TempDir root;
  unsigned seed = 1;
  std::vector<PairReport> reports;
  std::vector<std::string> incomplete;
  std::vector<std::string> deleted;
};

// Returns a copy of source that starts at the given time.
Source At(const std::string& time, Source source = {}) {
  source.start_time = time;
  return source;
}

// A has a partner in both slave directories. B has one only in s1 and C only in s2, so each is
// reported incomplete with one directory and gets no output.
TEST(SetRun, IncompleteSetsAreReportedAndNotMerged) {
  SetHost host;
  host.Add("m", "A.MEM", At("10:00:00"));
  host.Add("m", "B.MEM", At("11:00:00"));
  host.Add("m", "C.MEM", At("12:00:00"));
  host.Add("s1", "A.MEM", At("10:00:01"));
  host.Add("s1", "B.MEM", At("11:00:02"));
  host.Add("s2", "A.MEM", At("10:00:00"));
  host.Add("s2", "C.MEM", At("12:00:00"));
  MergeSettings settings;
  settings.output_prefix = (host.root / "out-").string();
  // Outputs go under root, named out- followed by the master's file name.
  const RunSummary summary = host.Run(settings, 2);
  EXPECT_EQ(summary.merged, 1);
  EXPECT_EQ(summary.failed, 0);
  EXPECT_EQ(summary.without_partner, 2);
  EXPECT_EQ(host.incomplete, (std::vector<std::string>{"B.MEM:1", "C.MEM:1"}));
  ASSERT_EQ(host.reports.size(), 1u);
  EXPECT_EQ(host.reports[0].slave_names, (std::vector<std::string>{"A.MEM", "A.MEM"}));
  EXPECT_TRUE(std::filesystem::exists(host.root / "out-A.MEM"));
  EXPECT_FALSE(std::filesystem::exists(host.root / "out-B.MEM"));
  EXPECT_FALSE(std::filesystem::exists(host.root / "out-C.MEM"));
}

TEST(SetRun, ASourceIsDeletedOnlyOnceEverySetItBelongsToIsMerged) {
  SetHost host;
  // s1/X serves masters A and B; s2 has a partner for each. B's set fails on its s2 file
  // (a value that x4 leaves 16 bits onto the MR8880 master), so s1/X and B survive. s1/Y
  // serves C, merged, and E, which has no partner in s2: E's set is not merged, so Y and E
  // stay, as does s1/Z of the incomplete D.
  const Source master{.model = "MR8880"};
  host.Add("m", "A.MEM", At("10:00:00", master));
  host.Add("m", "B.MEM", At("10:00:03", master));
  host.Add("m", "C.MEM", At("11:00:00", master));
  host.Add("m", "E.MEM", At("11:00:04", master));
  host.Add("m", "D.MEM", At("12:00:00", master));
  host.Add("s1", "X.MEM", At("10:00:02"));
  host.Add("s1", "Y.MEM", At("11:00:02"));
  host.Add("s1", "Z.MEM", At("12:00:00"));
  host.Add("s2", "P.MEM", At("09:59:59"));
  host.Add("s2", "Q.MEM", At("10:00:03", Source{.low = 9000, .high = 12000}));
  host.Add("s2", "R.MEM", At("11:00:00"));
  MergeSettings settings;
  settings.output_prefix = (host.root / "out-").string();
  settings.delete_sources = true;
  // Two seconds lets X at 10:00:02 pair with both A at 10:00:00 and B at 10:00:03, P at 09:59:59
  // pair with A, and Y at 11:00:02 pair with both C and E.
  settings.tolerance_seconds = 2;
  const RunSummary summary = host.Run(settings, 2);
  EXPECT_EQ(summary.merged, 2);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(host.incomplete, (std::vector<std::string>{"E.MEM:1", "D.MEM:1"}));
  // Deletion order is not part of the rule, so the list is sorted before comparing.
  std::sort(host.deleted.begin(), host.deleted.end());
  // Only sources whose every set merged are deleted: A with P, and C with R.
  EXPECT_EQ(host.deleted, (std::vector<std::string>{"m/A.MEM", "m/C.MEM", "s2/P.MEM", "s2/R.MEM"}));
  EXPECT_TRUE(std::filesystem::exists(host.root / "s1" / "X.MEM"));
  EXPECT_TRUE(std::filesystem::exists(host.root / "s1" / "Y.MEM"));
  EXPECT_TRUE(std::filesystem::exists(host.root / "m" / "E.MEM"));
  EXPECT_TRUE(std::filesystem::exists(host.root / "s1" / "Z.MEM"));
  EXPECT_TRUE(std::filesystem::exists(host.root / "m" / "B.MEM"));
}

// A later slave measured from its reference channel: the chain's step measures the merged
// file before it, whose master columns are the master's (negated where inverted), against
// the slave; the set measures the master's own channel to the same figures and file. A
// reference too weak to trust fails the set, and nothing is written.
TEST(SetRun, ALaterSlaveMeasuredFromItsReferenceMergesAsTheChain) {
  struct Case {
    std::string name;
    unsigned slave2_seed;  // the master's seed: the same signal on every channel
    bool master_inverted;
    bool weak;
  };
  const Case cases[] = {
      {"the same signal", 7, false, false},
      {"the master's reference inverted", 7, true, true},
      {"an unrelated signal", 8, false, true},
  };
  // 2001 samples over 20 divisions, shared by the master and the second slave.
  const Source shared{.samples = 2001, .record_length_div = "20"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetHost host;
    // m and s2 are written without Add, so their directories are made here.
    std::filesystem::create_directories(host.root / "m");
    std::filesystem::create_directories(host.root / "s2");
    // Written directly with seed 7, outside the host's seed counter, so the second slave can
    // repeat the same values.
    ASSERT_TRUE(WriteRecording(host.root / "m" / "A.MEM", SpecOf(shared, 7)));
    // s1 runs at half the master's rate, so the first step resamples it.
    host.Add("s1", "A.MEM", Source{.samples = 1001, .record_length_div = "20", .time_per_div = "2ms"});
    ASSERT_TRUE(WriteRecording(host.root / "s2" / "A.MEM", SpecOf(shared, c.slave2_seed)));
    MergeSettings settings;
    settings.output_prefix = (host.root / "out-").string();
    // Inverting the master's first channel makes the reference the negation of s2's signal, which
    // this test expects to be refused as weak.
    settings.inverted[kMasterSide] = Positions(c.master_inverted ? std::vector<int>{0} : std::vector<int>{});
    // No delay or drift is given, only the reference labels, so the later slave's placement is
    // measured.
    settings.later_slaves_corrections = {SlaveCorrection{std::nullopt, std::nullopt, ReferenceLabels{"ch1", "ch1"}}};
    const SetRunPreview plan = host.Plan(settings, 2);
    const RunSummary summary = host.Run(settings, 2);
    ASSERT_EQ(host.reports.size(), 1u);
    const PairReport& report = host.reports[0];
    ASSERT_TRUE(plan.masters[0].set);
    // A weak reference must fail both the run and the plan, and must leave no output file.
    if (c.weak) {
      EXPECT_EQ(summary.failed, 1);
      ASSERT_FALSE(report.merged());
      EXPECT_NE(EnglishText(report.outcome.error()).find("too weak to trust"), std::string::npos)
          << EnglishText(report.outcome.error());
      EXPECT_FALSE(std::filesystem::exists(host.root / "out-A.MEM"));
      EXPECT_FALSE(plan.masters[0].set->outcome);
      continue;
    }
    ASSERT_TRUE(report.merged()) << EnglishText(report.outcome.error());
    // The chain, step by step.
    const std::filesystem::path first = host.root / "chain1.MEM";
    const std::filesystem::path second = host.root / "chain2.MEM";
    const auto master_header = ReadRecordingHeader(host.root / "m" / "A.MEM").value();
    const auto slave1_header = ReadRecordingHeader(host.root / "s1" / "A.MEM").value();
    // The chain's first step merges m and s1 with the master's inversion.
    ASSERT_TRUE(MergePair(PairRequest{host.root / "m" / "A.MEM",
                                      host.root / "s1" / "A.MEM",
                                      first,
                                      master_header,
                                      slave1_header,
                                      settings.inverted[kMasterSide],
                                      {}}));
    // The measurement compares channel 0 of the first step's output against channel 0 of s2.
    const auto measured = MeasureAlignment(first, host.root / "s2" / "A.MEM", ReferenceChannels{0, 0});
    ASSERT_TRUE(measured) << EnglishText(measured.error());
    const auto first_header = ReadRecordingHeader(first).value();
    const auto slave2_header = ReadRecordingHeader(host.root / "s2" / "A.MEM").value();
    ASSERT_TRUE(MergePair(PairRequest{first,
                                      host.root / "s2" / "A.MEM",
                                      second,
                                      first_header,
                                      slave2_header,
                                      {},
                                      {},
                                      Resampling::Linear,
                                      measured->correction}));
    // The set's file must equal the second chain step's file byte for byte.
    EXPECT_TRUE(ReadBytes(host.root / "out-A.MEM") == ReadBytes(second)) << "the set differs from the chain";
    ASSERT_EQ(report.slave_corrections.size(), 2u);
    // The first slave had no correction, and the second's must equal the measurement exactly.
    EXPECT_FALSE(report.slave_corrections[0]);
    ASSERT_TRUE(report.slave_corrections[1]);
    EXPECT_EQ(report.slave_corrections[1]->delay_seconds, measured->correction.delay_seconds);
    EXPECT_EQ(report.slave_corrections[1]->drift_ppm, measured->correction.drift_ppm);
    ASSERT_TRUE(report.slave_alignments[1]);
    EXPECT_EQ(report.slave_alignments[1]->correlation, measured->correlation);
    // The plan must carry the same measured delay for the second slave.
    ASSERT_EQ(plan.masters[0].set->corrections.size(), 2u);
    ASSERT_TRUE(plan.masters[0].set->corrections[1]);
    EXPECT_EQ(plan.masters[0].set->corrections[1]->delay_seconds, measured->correction.delay_seconds);
  }
}

TEST(SetRun, ThePlanNamesWhatTheRunDoes) {
  SetHost host;
  const Source master{.model = "MR8880"};
  host.Add("m", "A.MEM", At("10:00:00", master));
  host.Add("m", "B.MEM", At("11:00:00", master));
  host.Add("m", "C.MEM", At("12:00:00", master));
  host.Add("s1", "A.MEM", At("10:00:00", Source{.samples = 101, .time_per_div = "500us"}));
  host.Add("s1", "B.MEM", At("11:00:00"));
  host.Add("s1", "C.MEM", At("12:00:00"));
  host.Add("s2", "A.MEM", At("10:00:02"));
  // Sixteen channels push B's set past the limit (3 + 2 + 16), so it must fail in the plan as it
  // does in the run.
  host.Add("s2", "B.MEM", At("11:00:00", Source{.channels = 16}));
  // U.MEM matches no master, so it stays untaken.
  host.Add("s2", "U.MEM", At("13:00:00"));
  MergeSettings settings;
  settings.output_prefix = (host.root / "out-").string();
  const SetRunPreview plan = host.Plan(settings, 2);
  const RunSummary summary = host.Run(settings, 2);
  // The plan's counts must agree with the run's summary.
  EXPECT_EQ(plan.planned(), summary.merged + summary.failed);
  EXPECT_EQ(plan.would_fail(), summary.failed);
  EXPECT_EQ(plan.without_partner(), summary.without_partner);
  EXPECT_EQ(plan.incomplete(), 1);
  ASSERT_EQ(plan.masters.size(), 3u);
  ASSERT_TRUE(plan.masters[0].set);
  // s1/A runs at twice the rate and is resampled, while s2/A shares A's rate and pre-trigger.
  EXPECT_EQ(plan.masters[0].set->aligned, (std::vector<bool>{false, true}));
  // Start differences in whole seconds: 0 for s1/A and 2 for s2/A.
  EXPECT_EQ(plan.masters[0].set->start_difference_seconds, (std::vector<std::int64_t>{0, 2}));
  ASSERT_EQ(host.reports.size(), 2u);
  EXPECT_EQ(host.reports[0].slaves_aligned, plan.masters[0].set->aligned);
  ASSERT_TRUE(plan.masters[1].set);
  ASSERT_FALSE(plan.masters[1].set->outcome);
  // The plan's predicted failure of B must carry the same text as the run's report.
  EXPECT_EQ(EnglishText(plan.masters[1].set->outcome.error()), EnglishText(host.reports[1].outcome.error()));
  // s1/C.MEM belongs to an incomplete set only.
  ASSERT_EQ(plan.slaves_untaken.size(), 2u);
  EXPECT_EQ(plan.slaves_untaken[0].slave_name, "C.MEM");
  EXPECT_EQ(plan.slaves_untaken[1].slave_name, "U.MEM");
}

}  // namespace
}  // namespace memmerge::testing
