/*
 * Tests the plain merge of a master and a slave recording through PairFixture, which writes both
 * files, runs the merge and reads the output back. Each output row holds the master's channels and
 * then the slave's. Fixed cases cover the aligned copy, format conversion, inversion, resampling
 * by pre-trigger and rate, and value-limit faults, including which fault is named when there are
 * several. Randomised tests compare the output word for word with a plain loop-by-loop reference,
 * in one chunk and across small chunks. They also count the paths they reach, so that none goes
 * untested.
 */
#include "merge/data_merge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "memfile/number_text.h"
#include "merge_fixture.h"
#include "reference_merge.h"

namespace memmerge::testing {
namespace {

// n values from start in steps of step: Ramp(5, 100, -50) is 100, 50, 0, -50, -100.
std::vector<int> Ramp(int n, int start = 0, int step = 1) {
  std::vector<int> values(n);
  for (int k = 0; k < n; ++k) values[k] = start + k * step;
  return values;
}

// Encodes values in a word layout; these tests use 41 for non-MR8880 sides and 80 for MR8880
// sides.
std::vector<StoredWord> Words(int layout, const std::vector<int>& values) {
  std::vector<StoredWord> words;
  for (int v : values) words.push_back(Word(layout, v));
  return words;
}

TEST(DataMerge, AlignedCaseCopiesBothSidesWordForWord) {
  // Same model and settings: the master's words, then the slave's, unchanged.
  PairFixture pair(Recording("8835", {Ramp(5, -2), Ramp(5, 100, -50)}),
                   Recording("8835", {Ramp(5, 7, 3), Ramp(5, -32768, 1), Ramp(5, 32763)}));
  // The slave's ramps reach -32768 and 32767, so the copy must carry both ends of the 16-bit
  // range.
  const auto merged = pair.Merge();
  ASSERT_TRUE(merged) << EnglishText(merged.error());
  EXPECT_TRUE(merged->aligned);
  EXPECT_EQ(pair.OutputColumn(0), Words(41, Ramp(5, -2)));
  EXPECT_EQ(pair.OutputColumn(1), Words(41, Ramp(5, 100, -50)));
  EXPECT_EQ(pair.OutputColumn(2), Words(41, Ramp(5, 7, 3)));
  EXPECT_EQ(pair.OutputColumn(3), Words(41, Ramp(5, -32768, 1)));
  EXPECT_EQ(pair.OutputColumn(4), Words(41, Ramp(5, 32763)));
  // Two master channels and three slave channels over five samples give exactly 25 words.
  EXPECT_EQ(pair.OutputWords().size(), 25u);  // nothing after the last word
}

TEST(DataMerge, AlignedCopiesEvenWordsThatDoNotDecode) {
  // MR8880 words with a first byte of 0x80 or more are carried, not decoded, when
  // nothing has to be converted.
  const std::vector<StoredWord> master = {{0x20, 0x00}, {0x9A, 0xBC}};
  // Both slave words also start at 0x80 or more and must pass through unchanged.
  const std::vector<StoredWord> slave = {{0xFF, 0xFF}, {0x80, 0x01}};
  PairFixture pair(RawRecording("MR8880", 1, master), RawRecording("MR8880", 1, slave));
  ASSERT_TRUE(pair.Merge());
  // Words interleave by sample: master sample 0, slave sample 0, master sample 1, slave sample 1.
  EXPECT_EQ(pair.OutputWords(), (std::vector<StoredWord>{{0x20, 0x00}, {0xFF, 0xFF}, {0x9A, 0xBC}, {0x80, 0x01}}));
}

TEST(DataMerge, AlignedSlaveLongerOrShorter) {
  struct Case {
    const char* name;
    std::string model;
    int slave_samples;
    std::vector<StoredWord> expected_slave_column;
  };
  // The zero tail is the word {0, 0} for an MR8880 slave as well, unlike the fill word that an
  // MR8880 master gets when resampling.
  const Case cases[] = {
      {"longer slave: first samples only", "8835", 6, Words(41, {10, 11, 12, 13})},
      {"shorter slave: 0x0000 tail", "8835", 2, {Word(41, 10), Word(41, 11), {0, 0}, {0, 0}}},
      {"shorter MR8880 slave: 0x0000 tail too", "MR8880", 2, {Word(80, 10), Word(80, 11), {0, 0}, {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides share model and default settings, so the pair is aligned and the slave column
    // takes its first 4 samples, or a zero tail.
    PairFixture pair(Recording(c.model, {Ramp(4)}), Recording(c.model, {Ramp(c.slave_samples, 10)}));
    const auto merged = pair.Merge();
    ASSERT_TRUE(merged) << EnglishText(merged.error());
    EXPECT_TRUE(merged->aligned);
    EXPECT_EQ(pair.OutputColumn(1), c.expected_slave_column);
  }
}

TEST(DataMerge, ConvertsBetweenSampleFormats) {
  struct Case {
    const char* name;
    std::string master_model, slave_model;
    std::vector<int> slave_values;
    std::vector<StoredWord> expected;
  };
  // Quarters for the second case: 6/4 = 1.5 gives 2, 2/4 = 0.5 gives 0, -1.5 gives -2, 10/4 = 2.5
  // gives 2, 7/4 = 1.75 gives 2.
  const Case cases[] = {
      {"MR8880 master, 8835 slave: times 4",
       "MR8880",
       "8835",
       {1000, -5, 0},
       {{0x2F, 0xA0}, Word(80, -20), Word(80, 0)}},
      {"8835 master, MR8880 slave: a quarter, halves to even",
       "8835",
       "MR8880",
       {6, 2, -6, 10, 7},
       Words(41, {2, 0, -2, 2, 2})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.slave_values.size());
    // Both sides use default time bases, so only the formats differ and the pair stays aligned.
    PairFixture pair(Recording(c.master_model, {Ramp(n)}), Recording(c.slave_model, {c.slave_values}));
    const auto merged = pair.Merge();
    ASSERT_TRUE(merged) << EnglishText(merged.error());
    EXPECT_TRUE(merged->aligned);
    EXPECT_EQ(pair.OutputColumn(1), c.expected);
  }
}

TEST(DataMerge, InvertsMasterAndSlaveChannels) {
  {
    SCOPED_TRACE("MR8880 master: 0x3000 becomes 0x1000, 0x2000 stays");
    PairFixture pair(RawRecording("MR8880", 1, {{0x30, 0x00}, {0x20, 0x00}}), Recording("MR8880", {{5, 6}}));
    // Merge takes the indices of the inverted channels: 0 is the master's first channel.
    ASSERT_TRUE(pair.Merge({0}));
    EXPECT_EQ(pair.OutputColumn(0), (std::vector<StoredWord>{{0x10, 0x00}, {0x20, 0x00}}));
  }
  {
    SCOPED_TRACE("8835 master: 0x0001 becomes 0xFFFF; only the flagged channel");
    PairFixture pair(Recording("8835", {{1, 2}, {1, 2}}), Recording("8835", {{5, 6}}));
    // Index 1 inverts only the master's second channel; column 0 stays as recorded.
    ASSERT_TRUE(pair.Merge({1}));
    EXPECT_EQ(pair.OutputColumn(0), Words(41, {1, 2}));
    EXPECT_EQ(pair.OutputColumn(1), (std::vector<StoredWord>{{0xFF, 0xFF}, {0xFF, 0xFE}}));
  }
  {
    SCOPED_TRACE("slave rows are boxes 16 and up; negation before scaling");
    PairFixture pair(Recording("8835", {{0, 0}}), Recording("MR8880", {{6, -3}, {6, -3}}));
    // 17 is the slave's second channel, 16 its first; with one master channel it lands in output
    // column 2.
    ASSERT_TRUE(pair.Merge({17}));
    EXPECT_EQ(pair.OutputColumn(1), Words(41, {2, -1}));  // 1.5 -> 2, -0.75 -> -1
    EXPECT_EQ(pair.OutputColumn(2), Words(41, {-2, 1}));  // -1.5 -> -2, 0.75 -> 1
  }
}

TEST(DataMerge, ResamplingWithShiftedPretrigger) {
  // One division of 100 samples: pre-trigger 10 % is 10 samples, 20 % is 20.
  const std::vector<int> slave_values = Ramp(101, 1000);
  struct Case {
    const char* name;
    std::string master_model;
    std::string master_pretrigger, slave_pretrigger;
    int shift;  // master sample k takes slave sample k + shift
  };
  // Equal times give j = k + slave pre-trigger - master pre-trigger, in samples: 10 and 20 give k
  // + 10.
  const Case cases[] = {
      {"slave triggered 10 samples later", "8835", "10", "20", 10},
      {"slave triggered 10 samples earlier", "8835", "20", "10", -10},
      {"MR8880 master fills with 0x2000", "MR8880", "10", "20", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int layout = c.master_model == "MR8880" ? 80 : 41;
    PairFixture pair(Recording(c.master_model, {Ramp(101)}, "100", "1", c.master_pretrigger),
                     Recording("8835", {slave_values}, "100", "1", c.slave_pretrigger));
    const auto merged = pair.Merge();
    ASSERT_TRUE(merged) << EnglishText(merged.error());
    EXPECT_FALSE(merged->aligned);
    const auto column = pair.OutputColumn(1);
    // One division of 100 samples holds 101 samples, at positions 0 to 100.
    ASSERT_EQ(column.size(), 101u);
    for (int k = 0; k <= 100; ++k) {
      const int j = k + c.shift;
      // An MR8880 master takes slave values times 4: 1000 to 1100 become 4000 to 4400, within its
      // range.
      const int factor = layout == 80 ? 4 : 1;
      // Positions before sample 0 or past sample 100 get the fill word, Word(layout, 0).
      const StoredWord expected = j < 0 || j > 100 ? Word(layout, 0) : Word(layout, slave_values[j] * factor);
      ASSERT_EQ(column[k], expected) << "master sample " << k;
    }
  }
}

TEST(DataMerge, InterpolatesLinearlyWithHalvesToEven) {
  // The master samples twice as fast: master sample k lies at slave position k / 2.
  std::vector<int> master_values = Ramp(9);
  // For instance, master sample 5 lies at slave position 2.5, halfway between 0 and 10, and takes
  // 5.
  PairFixture pair(Recording("8835", {master_values}, "200", "0.04"),
                   Recording("8835", {{0, 0, 0, 10, 13}, {0, 0, 0, 10, 11}}, "100", "0.04"));
  // Spans: master 200 x 0.04 = 8 (9 samples), slave 100 x 0.04 = 4 (5 samples).
  const auto merged = pair.Merge();
  ASSERT_TRUE(merged) << EnglishText(merged.error());
  EXPECT_EQ(pair.OutputColumn(1), Words(41, {0, 0, 0, 0, 0, 5, 10, 12, 13}));  // 3.5: 11.5 -> 12
  EXPECT_EQ(pair.OutputColumn(2), Words(41, {0, 0, 0, 0, 0, 5, 10, 10, 11}));  // 3.5: 10.5 -> 10
}

TEST(DataMerge, PositionAtTheSpanTakesTheLastValueAndBeyondFills) {
  // Slave span 4 with only 3 samples: the table reads 0 beyond them; position 4 exactly
  // takes table entry 4 (0), positions above 4 get the fill word.
  PairFixture pair(Recording("MR8880", {Ramp(11)}, "100", "0.1"), Recording("8835", {{100, 200, 300}}, "50", "0.08"));
  // Master: 100 samples/div x 0.1 = span 10; slave: 50 x 0.08 = span 4, half the rate.
  const auto merged = pair.Merge();
  ASSERT_TRUE(merged) << EnglishText(merged.error());
  // Slave values times 4 are 400, 800 and 1200; position 0.5 gives 600, and 2.5 also gives 600,
  // halfway from 1200 to the 0 past the last sample.
  const auto column = pair.OutputColumn(1);
  // Positions k / 2: 0, 0.5, 1, 1.5, 2, 2.5 (toward the 0 at 3), 3, 3.5, 4 (exactly the span), 4.5, 5.
  EXPECT_EQ(column, Words(80, {400, 600, 800, 1000, 1200, 600, 0, 0, 0, 0, 0}));
  // Word(80, 0) is the same word as the fill, so index 9 is also checked against the fill's bytes
  // themselves.
  EXPECT_EQ(column[9], (StoredWord{0x20, 0x00}));
}

TEST(DataMerge, ValueLimitsFailThePair) {
  struct Case {
    const char* name;
    RecordingSpec master, slave;
    std::vector<int> inverted;
    const char* message_end;
  };
  // Worked limits: 10000 × 4 = 40000 exceeds 32767; 7000 × 4 = 28000 exceeds 24575; -32768 negated
  // is 32768; 8193 negated is -8193, below -8192. The span case resamples because the pre-triggers
  // differ, and 100 × 0.02 = 2 divisions hold 3 samples, not the slave's 4.
  const Case cases[] = {
      {"slave value times 4 leaves 16 bits",
       Recording("MR8880", {{0, 0}}),
       Recording("8835", {{0, 10000}}),
       {},
       "channel 1 sample 1: value 10000 times 4 does not fit 16 bits"},
      {"value outside the MR8880 range",
       Recording("MR8880", {{0, 0}}),
       Recording("8835", {{7000, 0}}),
       {},
       "channel 1 sample 0: value 28000 does not fit a MR8880 sample word (-8192..24575)"},
      {"-32768 cannot be inverted",
       Recording("8835", {{0, -32768}}),
       Recording("8835", {{0, 0}}),
       {0},
       "channel 1 sample 1: value -32768 cannot be inverted"},
      {"inverted MR8880 value above 8192",
       Recording("MR8880", {{8193}}),
       Recording("MR8880", {{0}}),
       {0},
       "channel 1 sample 0: value -8193 does not fit a MR8880 sample word (-8192..24575)"},
      {"undecodable MR8880 word when converting",
       Recording("8835", {{0}}),
       RawRecording("MR8880", 1, {{0x80, 0x00}}),
       {},
       "channel 1 sample 0: word 0x8000 is not an MR8880 sample word"},
      {"more samples than the record span when resampling",
       Recording("8835", {Ramp(3)}, "100", "0.02", "50"),
       Recording("8835", {Ramp(4)}, "100", "0.02", "0"),
       {},
       "4 samples exceed the record of 3 samples (record length x samples per division), so it cannot be resampled"},
      {"neighbouring values too far apart to interpolate",
       Recording("8835", {Ramp(5)}, "200", "0.02"),
       Recording("8835", {{32767, -32768, 0}}, "100", "0.02"),
       {},
       "channel 1 at master sample 0: difference -32768 - 32767 of neighbouring slave values does not fit 16 bits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PairFixture pair(c.master, c.slave);
    const auto merged = pair.Merge(c.inverted);
    ASSERT_FALSE(merged);
    EXPECT_EQ(merged.error().kind, ErrorKind::ValueLimit);
    const std::string message = EnglishText(merged.error());
    // Compares only the end of the message; its start names the file at fault.
    EXPECT_EQ(message.substr(message.size() - std::min(message.size(), std::strlen(c.message_end))), c.message_end)
        << message;
    // A value fault leaves no output behind.
    EXPECT_FALSE(std::filesystem::exists(pair.output_path()));
  }
}

// A recording given word by word (sample-major) on a time base of its own, so that words
// no value encodes can stand anywhere in it.
RecordingSpec RawOnTimeBase(const std::string& model, int channels, const std::vector<StoredWord>& words,
                            const std::string& samples_per_div, const std::string& record_length_div,
                            const std::string& pretrigger_percent = "0") {
  RecordingSpec recording = RawRecording(model, channels, words);
  recording.samples_per_div = samples_per_div;
  recording.record_length_div = record_length_div;
  recording.pretrigger_percent = pretrigger_percent;
  return recording;
}

// When a pair breaks several value limits, the message names the fault the merge of the
// whole record meets first: its checks run one after the other over the whole record
// (aligned: the master's inverted channels sample by sample, then the slave's channels
// one by one; resampling: every slave word, then the master's inverted channels, then the
// interpolation sample by sample), so an earlier check's fault wins wherever it lies.
TEST(DataMerge, SeveralFaultsReportTheOneTheWholeRecordMeetsFirst) {
  // A word that the MR8880 decoding rejects; the messages name it as 0x8000.
  const StoredWord bad{0x80, 0x00};  // no MR8880 word
  const auto w41 = [](int v) { return Word(41, v); };
  const auto w80 = [](int v) { return Word(80, v); };
  struct Case {
    const char* name;
    RecordingSpec master, slave;
    std::vector<int> inverted;
    bool slave_named;  // whose file the message names
    const char* message_end;
  };
  // Messages count channels from 1 and samples from 0. In case 1 the pair is aligned, so the
  // master's inverted channel fails at its last sample, 7, before the slave's bad sample 0 is
  // reached. In case 2 the slave's second channel fails at sample 0, yet the first channel's fault
  // at sample 6 is named, because each channel is checked whole before the next.
  const Case cases[] = {
      {"aligned: the master's last sample before the slave's first",
       RawOnTimeBase("8835", 1, {w41(0), w41(1), w41(2), w41(3), w41(4), w41(5), w41(6), w41(-32768)}, "100", "1"),
       RawOnTimeBase("MR8880", 1, {bad, w80(1), w80(2), w80(3), w80(4), w80(5), w80(6), w80(7)}, "100", "1"),
       {0},
       false,
       "channel 1 sample 7: value -32768 cannot be inverted"},
      {"aligned: the slave's first channel before its second, wherever they fail",
       RawOnTimeBase("8835", 1, {w41(0), w41(1), w41(2), w41(3), w41(4), w41(5), w41(6), w41(7)}, "100", "1"),
       RawOnTimeBase("MR8880", 2,
                     {w80(0), bad, w80(1), w80(1), w80(2), w80(2), w80(3), w80(3), w80(4), w80(4), w80(5), w80(5), bad,
                      w80(6), w80(7), w80(7)},
                     "100", "1"),
       {},
       true,
       "channel 1 sample 6: word 0x8000 is not an MR8880 sample word"},
      {"aligned, inverted slave of the master's format: channel before sample",
       RawOnTimeBase("8835", 1, {w41(0), w41(1), w41(2), w41(3), w41(4), w41(5)}, "100", "1"),
       RawOnTimeBase(
           "8835", 2,
           {w41(0), w41(-32768), w41(1), w41(1), w41(2), w41(2), w41(3), w41(3), w41(4), w41(4), w41(-32768), w41(5)},
           "100", "1"),
       {16, 17},
       true,
       "channel 1 sample 5: value -32768 cannot be inverted"},
      {"resampling: a slave word at the end before the master's first sample",
       RawOnTimeBase("8835", 1, {w41(-32768), w41(1), w41(2), w41(3), w41(4), w41(5), w41(6), w41(7), w41(8)}, "200",
                     "0.04"),
       RawOnTimeBase("MR8880", 1, {w80(0), w80(1), w80(2), w80(3), bad}, "100", "0.04"),
       {0},
       true,
       "channel 1 sample 4: word 0x8000 is not an MR8880 sample word"},
      {"resampling: the master's last sample before the interpolation's first",
       RawOnTimeBase("8835", 1, {w41(0), w41(1), w41(2), w41(3), w41(4), w41(5), w41(6), w41(7), w41(-32768)}, "200",
                     "0.04"),
       RawOnTimeBase("8835", 1, {w41(32767), w41(-32768), w41(0), w41(0), w41(0)}, "100", "0.04"),
       {0},
       false,
       "channel 1 sample 8: value -32768 cannot be inverted"},
      {"resampling: the interpolation sample by sample, channels within a sample",
       RawOnTimeBase("8835", 1, {w41(0), w41(1), w41(2), w41(3), w41(4), w41(5), w41(6), w41(7), w41(8)}, "200",
                     "0.04"),
       RawOnTimeBase("8835", 2,
                     {w41(0), w41(32767), w41(0), w41(-32768), w41(0), w41(0), w41(32767), w41(0), w41(-32768), w41(0)},
                     "100", "0.04"),
       {},
       true,
       "channel 2 at master sample 0: difference -32768 - 32767 of neighbouring slave values does not fit 16 bits"},
      {"resampling: a slave word that no master sample reaches",
       RawOnTimeBase("8835", 1, {w41(0), w41(1), w41(2), w41(3), w41(4)}, "100", "0.05"),
       RawOnTimeBase("MR8880", 1,
                     {w80(0),  w80(1),  w80(2),  w80(3),  w80(4),  w80(5),  w80(6),  w80(7),  w80(8),  w80(9),
                      w80(10), w80(11), w80(12), w80(13), w80(14), w80(15), w80(16), w80(17), w80(18), bad},
                     "100", "0.2", "10"),
       {},
       true,
       "channel 1 sample 19: word 0x8000 is not an MR8880 sample word"},
  };
  // In one chunk, and in chunks of a few rows, where the faults fall into other chunks
  // than the order they are named in.
  const std::optional<ChunkRows> chunkings[] = {std::nullopt, ChunkRows{1, 2}, ChunkRows{3, 2}, ChunkRows{2, 3}};
  // In case 4 the master spans 200 × 0.04 = 8 (9 samples) and the slave 100 × 0.04 = 4 (5
  // samples): every slave word is decoded first, so its sample 4 wins over the master's -32768 at
  // sample 0. In the last case the 10 % pre-trigger maps master samples 0 to 4 to slave samples 2
  // to 6, yet sample 19 is still decoded and named.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs in default chunks and in chunks of 1 to 3 rows, and the same fault must be
    // named every time.
    for (const auto& rows : chunkings) {
      SCOPED_TRACE(rows ? "chunks of " + std::to_string(rows->merged) + " rows" : std::string("default chunks"));
      PairFixture pair(c.master, c.slave);
      const auto merged = pair.Merge(c.inverted, rows);
      ASSERT_FALSE(merged);
      EXPECT_EQ(merged.error().kind, ErrorKind::ValueLimit);
      // The message starts with the full path of the file at fault, then ": ".
      const auto named = pair.dir() / (c.slave_named ? "slave.mem" : "master.mem");
      EXPECT_EQ(EnglishText(merged.error()), named.string() + ": " + c.message_end);
      EXPECT_FALSE(std::filesystem::exists(pair.output_path()));
      // Only master.mem and slave.mem remain in the directory.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pair.dir().path()), {}), 2);  // no temporary file
    }
  }
}

TEST(DataMerge, AValueFaultIsReportedBeforeAnOutputThatCannotBeCreated) {
  // The master's only channel holds -32768 at sample 1, and inverting channel 0 makes that a value
  // fault.
  PairFixture pair(Recording("8835", {{0, -32768}}), Recording("8835", {{0, 0}}));
  ChannelSet inverted;
  inverted.set(0);
  // The output's parent directory does not exist, so the output could not be created; the value
  // fault must be reported first and nothing created.
  const auto missing = pair.dir() / "missing" / "out.mem";
  const PairRequest request{pair.dir() / "master.mem",
                            pair.dir() / "slave.mem",
                            missing,
                            pair.master_header(),
                            pair.slave_header(),
                            inverted,
                            {}};
  const auto merged = MergePair(request);
  ASSERT_FALSE(merged);
  EXPECT_EQ(EnglishText(merged.error()),
            (pair.dir() / "master.mem").string() + ": channel 1 sample 1: value -32768 cannot be inverted");
  EXPECT_FALSE(std::filesystem::exists(pair.dir() / "missing"));
}

// The real merge against a plain, loop-by-loop one over many random pairs.
TEST(DataMerge, MatchesThePlainMergeOnRandomPairs) {
  // A fixed seed makes the 300 rounds the same on every run.
  std::mt19937 random(2012);
  const auto pick = [&](const std::vector<std::string>& options) {
    // Picks uniformly among the options; an option listed twice, such as 1ms below, is twice as
    // likely.
    return options[std::uniform_int_distribution<std::size_t>(0, options.size() - 1)(random)];
  };
  int merged_count = 0, failed_count = 0, aligned_count = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    RecordingSpec sides[2];
    for (auto& spec : sides) {
      spec.model = pick({"8835", "8807", "MR8880"});
      // MR8880 sides always use 100 samples per division.
      spec.samples_per_div = spec.model == "MR8880" ? "100" : pick({"100", "50", "200", "40"});
      spec.time_per_div = pick({"1ms", "2ms", "500us", "1ms"});
      spec.record_length_div = pick({"1", "0.5", "0.25"});
      spec.pretrigger_percent = pick({"0", "10", "25", "50", "12.5"});
      const int channels = std::uniform_int_distribution<int>(1, 6)(random);  // 4 and more take the four-at-once path
      spec.channels.clear();
      for (int c = 0; c < channels; ++c) spec.channels.push_back({.slot = c});
      // The record span in samples, truncated: 50 × 0.25 = 12.5 gives 12.
      const int span =
          static_cast<int>(LenientNumberParse(spec.samples_per_div == "100" ? "100" : spec.samples_per_div) *
                           LenientNumberParse(spec.record_length_div));
      // Up to span + 1 samples fit a record; every seventh round allows span + 3, so some sides
      // exceed their record.
      spec.samples = std::uniform_int_distribution<int>(1, span + (round % 7 == 0 ? 3 : 1))(random);
      // Every fifth round uses the full word range, so conversions and inversions can leave it;
      // otherwise ±2000 stays in range even times 4.
      const bool wide = round % 5 == 0;
      const int low = spec.model == "MR8880" ? (wide ? -8192 : -2000) : (wide ? -32768 : -2000);
      const int high = spec.model == "MR8880" ? (wide ? 24575 : 2000) : (wide ? 32767 : 2000);
      std::vector<int> values(static_cast<std::size_t>(spec.samples * channels));
      for (int& v : values) v = std::uniform_int_distribution<int>(low, high)(random);
      // Values are stored sample-major, with sample k, channel c at k × channels + c; the lambda
      // captures its own copy.
      spec.value = [values, channels](std::int64_t k, int c) { return values[k * channels + c]; };
    }
    // Giving the slave the master's time base and pre-trigger sends about a third of the rounds
    // down the aligned path.
    if (round % 3 == 0) {  // many pairs in the aligned case
      sides[1].time_per_div = sides[0].time_per_div;
      sides[1].samples_per_div = sides[0].samples_per_div;
      sides[1].record_length_div = sides[0].record_length_div;
      sides[1].pretrigger_percent = sides[0].pretrigger_percent;
    }
    std::vector<int> inverted;
    std::vector<bool> flags(32, false);
    // Each of the 32 indices is inverted with probability 1/4; flags carries the same choice to
    // the reference.
    for (int index = 0; index < 32; ++index) {
      if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
        inverted.push_back(index);
        flags[index] = true;
      }
    }

    PairFixture pair(sides[0], sides[1]);
    // The reference gives the expected words, or nothing when it also expects the merge to fail.
    const ReferenceInput in = ReferenceInputFor(pair, flags);
    const auto expected = ReferenceMerge(in);
    const auto merged = pair.Merge(inverted);
    // Both must agree on whether the pair merges; the message is printed only when the real merge
    // failed.
    ASSERT_EQ(merged.has_value(), expected.has_value()) << (merged ? "" : EnglishText(merged.error()));
    if (!merged) {
      ++failed_count;
      EXPECT_FALSE(std::filesystem::exists(pair.output_path()));
      continue;
    }
    ++merged_count;
    aligned_count += merged->aligned;
    EXPECT_EQ(merged->aligned, in.aligned);
    ASSERT_EQ(pair.OutputWords(), *expected);
  }
  // The rounds must reach every path: merged, aligned, resampled and failed.
  EXPECT_GT(merged_count, 100);
  EXPECT_GT(aligned_count, 30);
  EXPECT_GT(merged_count - aligned_count, 30);
  EXPECT_GT(failed_count, 10);
}

// The resampling's row loop is compiled apart for some channel counts: every count of a
// slave, into either word format, negated or not, against the plain merge.
TEST(DataMerge, ResampledSlavesOfEveryChannelCountMatchThePlainMerge) {
  std::mt19937 random(16);
  // Every slave channel count from 1 to 16, against an 8835 master and against an MR8880 master.
  for (const bool mr8880_master : {false, true}) {
    for (int channels = 1; channels <= 16; ++channels) {
      SCOPED_TRACE((mr8880_master ? "MR8880 master, inverted, " : "8835 master, ") + std::to_string(channels) +
                   " slave channels");
      RecordingSpec sides[2];
      sides[0].model = mr8880_master ? "MR8880" : "8835";
      // Master: 300 samples over 3 divisions with a 10 % pre-trigger; slave: 200 × 3.5 = 700
      // samples with 20 %. The pre-triggers differ, so the pair resamples.
      sides[0].samples = 300;
      sides[0].record_length_div = "3";
      sides[0].pretrigger_percent = "10";
      sides[1].model = "8835";
      sides[1].samples = 700;
      sides[1].samples_per_div = "200";
      sides[1].record_length_div = "3.5";
      sides[1].pretrigger_percent = "20";
      sides[1].channels.clear();
      for (int c = 0; c < channels; ++c) sides[1].channels.push_back({.slot = c});
      for (RecordingSpec& spec : sides) {
        // The master keeps its default channels; each spec's width is read from its own channel
        // list.
        const int width = static_cast<int>(spec.channels.size());
        std::vector<int> values(static_cast<std::size_t>(spec.samples * width));
        // ±2000 keeps values within the MR8880 range even times 4.
        for (int& v : values) v = std::uniform_int_distribution<int>(-2000, 2000)(random);
        spec.value = [values, width](std::int64_t k, int c) { return values[k * width + c]; };
      }
      std::vector<int> inverted;
      std::vector<bool> flags(32, false);
      if (mr8880_master) {
        // With an MR8880 master, every third slave channel from 16 is inverted: 16, 19, 22 and so
        // on.
        for (int index = 16; index < 16 + channels; index += 3) {
          inverted.push_back(index);
          flags[index] = true;
        }
      }
      PairFixture pair(sides[0], sides[1]);
      // The reference must merge every such pair, and the real merge must match it word for word.
      const auto expected = ReferenceMerge(ReferenceInputFor(pair, flags));
      ASSERT_TRUE(expected.has_value());
      const auto merged = pair.Merge(inverted);
      ASSERT_TRUE(merged) << EnglishText(merged.error());
      EXPECT_FALSE(merged->aligned);
      EXPECT_EQ(pair.OutputWords(), *expected);
    }
  }
}

// The same comparison with chunks of a few rows, so that chunk boundaries fall
// everywhere: records whose length is and is not a multiple of the chunk, slave windows
// of two rows and up, whose refills fall between the two neighbours of an
// interpolation, positions that run backwards (a negative time per division), both
// word formats, inversions, and aligned slaves shorter and longer than the master.
TEST(DataMerge, MatchesThePlainMergeAcrossChunkBoundaries) {
  std::mt19937 random(2026);
  // Inclusive bounds, drawn from the generator seeded with 2026 above.
  const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const auto pick = [&](const std::vector<std::string>& options) {
    return options[static_cast<std::size_t>(uniform(0, static_cast<int>(options.size()) - 1))];
  };
  int merged_count = 0, failed_count = 0, aligned_count = 0, backwards_count = 0;
  int aligned_shorter = 0, aligned_longer = 0, whole_chunks = 0, part_chunks = 0, several_chunks = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    RecordingSpec sides[2];
    for (auto& side : sides) {
      side.model = pick({"8835", "8841", "MR8880"});
      side.samples_per_div = side.model == "MR8880" ? "100" : pick({"100", "50", "200", "30"});
      // -1ms gives a negative time per division; a pair with one such side makes positions run
      // backwards.
      side.time_per_div = pick({"1ms", "2ms", "500us", "1ms", "-1ms"});
      // 0.37 divisions give spans that are not whole: 50 × 0.37 = 18.5 truncates to 18, and 30 ×
      // 0.37 = 11.1 to 11.
      side.record_length_div = pick({"1", "0.5", "0.37"});
      side.pretrigger_percent = pick({"0", "10", "25", "50", "12.5"});
      const int channels = uniform(1, 6);
      side.channels.clear();
      for (int c = 0; c < channels; ++c) side.channels.push_back({.slot = c});
      const int span =
          static_cast<int>(LenientNumberParse(side.samples_per_div) * LenientNumberParse(side.record_length_div));
      // Every ninth round allows span + 2 samples, one more than the record holds.
      side.samples = uniform(1, span + (round % 9 == 0 ? 2 : 1));
      const bool wide = round % 4 == 0;
      const int low = side.model == "MR8880" ? (wide ? -8192 : -1500) : (wide ? -32768 : -1500);
      const int high = side.model == "MR8880" ? (wide ? 24575 : 1500) : (wide ? 32767 : 1500);
      std::vector<int> values(static_cast<std::size_t>(side.samples * channels));
      for (int& v : values) v = uniform(low, high);
      side.value = [values, channels](std::int64_t k, int c) { return values[k * channels + c]; };
    }
    if (round % 3 == 0) {  // the aligned case, the slave's length its own
      sides[1].time_per_div = sides[0].time_per_div;
      sides[1].record_length_div = sides[0].record_length_div;
      sides[1].pretrigger_percent = sides[0].pretrigger_percent;
      // An MR8880 side uses only 100 samples per division, so the master takes 100 before the
      // slave copies it; the sample counts stay their own, which gives aligned slaves both shorter
      // and longer than the master.
      if (sides[1].model == "MR8880" || sides[0].model == "MR8880") sides[0].samples_per_div = "100";
      sides[1].samples_per_div = sides[0].samples_per_div;
    }
    std::vector<int> inverted;
    std::vector<bool> flags(32, false);
    for (int index = 0; index < 32; ++index) {
      // Each index is inverted with probability 1/5.
      if (uniform(0, 4) == 0) {
        inverted.push_back(index);
        flags[index] = true;
      }
    }
    const std::int64_t nm = sides[0].samples;
    // Merged rows per chunk from 1 to 9, slave rows per window from 2 to 7.
    ChunkRows rows{uniform(1, 9), uniform(2, 7)};
    if (round % 4 == 1) {  // a length that is a whole number of chunks
      while (nm % rows.merged != 0) --rows.merged;
    }

    PairFixture pair(sides[0], sides[1]);
    const ReferenceInput in = ReferenceInputFor(pair, flags);
    const auto expected = ReferenceMerge(in);
    const auto merged = pair.Merge(inverted, rows);
    ASSERT_EQ(merged.has_value(), expected.has_value()) << (merged ? "" : EnglishText(merged.error()));
    if (!merged) {
      ++failed_count;
      EXPECT_FALSE(std::filesystem::exists(pair.output_path()));
      continue;
    }
    ++merged_count;
    ASSERT_EQ(pair.OutputWords(), *expected);
    EXPECT_EQ(merged->aligned, in.aligned);
    aligned_count += in.aligned;
    // Opposite signs of the two rates mean that slave positions run backwards as master samples
    // advance.
    backwards_count += !in.aligned && (in.master_rate_hz < 0) != (in.slave_rate_hz < 0);
    aligned_shorter += in.aligned && in.slave_samples < nm;
    aligned_longer += in.aligned && in.slave_samples > nm;
    (nm % rows.merged == 0 ? whole_chunks : part_chunks) += 1;
    // More than twice the chunk size means at least three chunks.
    several_chunks += nm > 2 * rows.merged;
  }
  // Each counter shows that the random rounds reached its case.
  EXPECT_GT(merged_count, 150);
  EXPECT_GT(failed_count, 10);
  EXPECT_GT(aligned_count, 40);
  EXPECT_GT(merged_count - aligned_count, 60);
  EXPECT_GT(backwards_count, 10);
  EXPECT_GT(aligned_shorter, 10);
  EXPECT_GT(aligned_longer, 10);
  EXPECT_GT(whole_chunks, 30);
  EXPECT_GT(part_chunks, 30);
  EXPECT_GT(several_chunks, 100);
}

}  // namespace
}  // namespace memmerge::testing
