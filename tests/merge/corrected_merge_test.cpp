/*
 * Tests merging a slave recording onto a master's time base under a time correction, a delay and a
 * drift, with linear or sinc resampling. A PairFixture writes both recordings and merges them, and
 * the tests read the output back as stored words: the master's channels first, then the slave's.
 * Some cases work out corrected positions by hand. Others check that sinc without a correction
 * matches the plain merge byte for byte, that positions on whole samples copy those samples, and
 * that any chunking gives the same bytes. The last cases check that value checks fail as in the
 * plain merge.
 */
#include "merge/corrected_merge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>

#include "merge_fixture.h"

namespace memmerge::testing {
namespace {

std::vector<int> Ramp(int n, int start = 0, int step = 1) {
  std::vector<int> values(n);
  for (int k = 0; k < n; ++k) values[k] = start + k * step;
  return values;
}

// Encodes each value in the given word layout; the tests use 80 for MR8880 sides and 41 otherwise.
std::vector<StoredWord> Words(int layout, const std::vector<int>& values) {
  std::vector<StoredWord> words;
  for (int v : values) words.push_back(Word(layout, v));
  return words;
}

// Bounds are inclusive; each test seeds its own generator, so the values repeat from run to run.
std::vector<int> RandomValues(std::mt19937& random, int n, int low, int high) {
  std::uniform_int_distribution<int> value(low, high);
  std::vector<int> values(n);
  for (int& v : values) v = value(random);
  return values;
}

// A recording at 1 kHz (divisions of 10 samples at 10 ms; an MR8880 takes 100 samples a
// division), no pre-trigger: a delay of a millisecond is one sample.
RecordingSpec AtOneKilohertz(const std::string& model, const std::vector<std::vector<int>>& values) {
  return model == "MR8880" ? Recording(model, values, "100", "1", "0", "100ms")
                           : Recording(model, values, "10", "1", "0", "10ms");
}

// Uses the same time base as AtOneKilohertz but takes raw words, so a word that no value encodes
// can stand in the slave.
RecordingSpec RawAtOneKilohertz(const std::string& model, const std::vector<StoredWord>& words) {
  RecordingSpec recording = RawRecording(model, 1, words);
  recording.samples_per_div = model == "MR8880" ? "100" : "10";
  recording.record_length_div = "1";
  recording.pretrigger_percent = "0";
  recording.time_per_div = model == "MR8880" ? "100ms" : "10ms";
  return recording;
}

TEST(CorrectedMerge, LinearAtCorrectedPositions) {
  const std::vector<int> slave = {10, 13, 20, 30, 40, 50};
  struct Case {
    const char* name;
    std::string master_model;
    TimeCorrection correction;
    std::vector<int> expected;  // in the master's scale; kFill where the fill word goes
  };
  // A sentinel outside any 16-bit value, replaced below by Word(layout, 0), the fill word.
  constexpr int kFill = 99999;
  // Worked for the 25 % case: position 1.25 lies between 13 and 20, so 13 + 0.25 × 7 = 14.75 gives
  // 15; 3.75 gives 30 + 7.5 = 37.5, which halves to the even 38; 5 is the last slave sample, 50.
  const Case cases[] = {
      // j(k) = k - delay in samples.
      {"no delay: sample for sample", "8835", {0, 0}, {10, 13, 20, 30, 40, 50}},
      {"two samples late: the first two filled", "8835", {0.002, 0}, {kFill, kFill, 10, 13, 20, 30}},
      {"a sample early: the last one filled", "8835", {-0.001, 0}, {13, 20, 30, 40, 50, kFill}},
      // 0.5, 1.5, ...: 11.5 -> 12 and 16.5 -> 16, halves to even.
      {"half a sample early", "8835", {-0.0005, 0}, {12, 16, 25, 35, 45, kFill}},
      {"MR8880 master: scaled by 4, filled with 0x2000", "MR8880", {0.002, 0}, {kFill, kFill, 40, 52, 80, 120}},
      // j(k) = 1.25 k: 0, 1.25, 2.5, 3.75, 5 (the last sample), 6.25 (beyond it).
      {"a clock 25 % fast", "8835", {0, 250000}, {10, 15, 25, 38, 50, kFill}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int layout = c.master_model == "MR8880" ? 80 : 41;
    PairFixture pair(AtOneKilohertz(c.master_model, {Ramp(6)}), AtOneKilohertz("8835", {slave}));
    const auto merged = pair.MergePlaced(Resampling::Linear, c.correction);
    ASSERT_TRUE(merged) << EnglishText(merged.error());
    // Even the zero correction reports the pair as not aligned.
    EXPECT_FALSE(merged->aligned);
    std::vector<StoredWord> expected;
    for (int v : c.expected) expected.push_back(v == kFill ? Word(layout, 0) : Word(layout, v));
    EXPECT_EQ(pair.OutputColumn(1), expected);
    EXPECT_EQ(pair.OutputColumn(0), Words(layout, Ramp(6)));
  }
}

TEST(CorrectedMerge, SincKeepsWhatLandsOnSlaveSamplesBitExact) {
  std::mt19937 random(77);
  // a spans the full 16-bit range; b times 4 gives -8192 to 8188, which fits the MR8880 words its
  // case converts to.
  const auto a = RandomValues(random, 300, -32768, 32767);
  const auto b = RandomValues(random, 300, -2048, 2047);
  struct Case {
    const char* name;
    RecordingSpec master, slave;
    std::optional<TimeCorrection> correction;
    std::vector<int> inverted;
  };
  const Case cases[] = {
      {"aligned, one format", Recording("8835", {a}), Recording("8835", {a, b}), std::nullopt, {}},
      {"aligned, formats converted, inverted", Recording("MR8880", {b}), Recording("8835", {b, b}), std::nullopt, {16}},
      {"aligned, a shorter slave", Recording("8835", {a}), Recording("8835", {Ramp(100)}), std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairFixture plain(c.master, c.slave);
    ASSERT_TRUE(plain.Merge(c.inverted));
    PairFixture sinc(c.master, c.slave);
    // With no correction, the sinc merge must take the aligned path and give the plain merge's
    // bytes, including the inversion of 16, the slave's first channel.
    const auto merged = sinc.MergePlaced(Resampling::Sinc, c.correction, std::nullopt, c.inverted);
    ASSERT_TRUE(merged) << EnglishText(merged.error());
    EXPECT_TRUE(merged->aligned);
    EXPECT_EQ(sinc.OutputBytes(), plain.OutputBytes());
  }
}

TEST(CorrectedMerge, SincOnWholeSamplePositionsCopiesThem) {
  std::mt19937 random(78);
  const auto slave = RandomValues(random, 200, -32768, 32767);
  struct Case {
    const char* name;
    std::string master_pretrigger, slave_pretrigger;
    std::optional<TimeCorrection> correction;
    int shift;  // master sample k takes slave sample k + shift
  };
  // One division of 100 samples at 100 kHz: pre-trigger 10 % is 10 samples.
  const Case cases[] = {
      {"slave triggered 10 samples later", "10", "20", std::nullopt, 10},
      {"three samples late by the delay", "0", "0", TimeCorrection{3e-5, 0}, -3},
  };
  // Pre-triggers of 10 and 20 samples move master sample k to slave sample k + 10; a 3e-5 s delay
  // at 100 kHz is 3 samples, so k takes k - 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairFixture pair(
        Recording("8835", {Ramp(100)}, "100", "1", c.master_pretrigger),
        Recording("8835", {std::vector<int>(slave.begin(), slave.begin() + 100)}, "100", "1", c.slave_pretrigger));
    const auto merged = pair.MergePlaced(Resampling::Sinc, c.correction);
    ASSERT_TRUE(merged) << EnglishText(merged.error());
    const auto column = pair.OutputColumn(1);
    for (int k = 0; k < 100; ++k) {
      const int j = k + c.shift;
      // Positions outside the slave's 100 samples get the fill word; positions on a sample must
      // copy it exactly, with nothing taken from its neighbours.
      ASSERT_EQ(column[k], j < 0 || j > 99 ? Word(41, 0) : Word(41, slave[j])) << "master sample " << k;
    }
  }
}

TEST(CorrectedMerge, ChunkedEqualsWhole) {
  std::mt19937 random(79);
  // A slave at half the master's rate, slightly longer, its values times 4 within the
  // MR8880's words (the sinc holds its overshoot at the word's limits).
  const RecordingSpec master = Recording("MR8880", {RandomValues(random, 1500, -8192, 24575)}, "100", "15");
  // Master: 100 samples × 15 divisions = 1500 samples; slave: 50 × 16 = 800. Slave values from
  // -2000 to 6000, times 4, stay within -8192 to 24575.
  const RecordingSpec slave = Recording("8835",
                                        {RandomValues(random, 800, -2000, 6000), RandomValues(random, 800, -2000, 2000),
                                         RandomValues(random, 800, -2000, 6000), RandomValues(random, 800, -1, 1),
                                         RandomValues(random, 800, -2000, 6000)},
                                        "50", "16");
  struct Case {
    const char* name;
    Resampling resampling;
    std::optional<TimeCorrection> correction;
  };
  const Case cases[] = {
      {"sinc, 2.5 samples late, +30 ppm", Resampling::Sinc, TimeCorrection{5e-5, 30}},
      {"sinc, early, -1000 ppm", Resampling::Sinc, TimeCorrection{-1.3e-4, -1000}},
      {"sinc without a correction", Resampling::Sinc, std::nullopt},
      {"linear, 2.5 samples late, +30 ppm", Resampling::Linear, TimeCorrection{5e-5, 30}},
  };
  // Each pair gives merged rows per chunk and slave rows per window; 1499 and 799 are one less
  // than each record, which leaves a last chunk of one row.
  const ChunkRows chunkings[] = {{1, 2}, {7, 3}, {64, 5}, {333, 100}, {1499, 799}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairFixture whole(master, slave);
    // 1 << 20 rows exceed both records, so this reference merges in a single chunk; 17, the
    // slave's second channel, is inverted in every run.
    ASSERT_TRUE(whole.MergePlaced(c.resampling, c.correction, ChunkRows{1 << 20, 1 << 20}, {17}));
    const auto expected = whole.OutputBytes();
    for (const ChunkRows rows : chunkings) {
      SCOPED_TRACE(::testing::Message() << rows.merged << " merged rows, " << rows.slave << " slave rows");
      PairFixture chunked(master, slave);
      const auto merged = chunked.MergePlaced(c.resampling, c.correction, rows, {17});
      ASSERT_TRUE(merged) << EnglishText(merged.error());
      EXPECT_EQ(chunked.OutputBytes(), expected);
    }
  }
}

TEST(CorrectedMerge, ValueChecksAsInThePlainMerge) {
  struct Case {
    const char* name;
    RecordingSpec master, slave;
    Resampling resampling;
    std::vector<int> inverted;
    const char* message_end;  // empty: merged
  };
  const Case cases[] = {
      {"a word that does not decode, linear",
       AtOneKilohertz("8835", {Ramp(4)}),
       RawAtOneKilohertz("MR8880", {{0x20, 0x00}, {0x20, 0x00}, {0x80, 0x00}, {0x20, 0x00}}),
       Resampling::Linear,
       {},
       "channel 1 sample 2: word 0x8000 is not an MR8880 sample word"},
      {"a word that does not decode, sinc",
       AtOneKilohertz("8835", {Ramp(4)}),
       RawAtOneKilohertz("MR8880", {{0x20, 0x00}, {0x20, 0x00}, {0x80, 0x00}, {0x20, 0x00}}),
       Resampling::Sinc,
       {},
       "channel 1 sample 2: word 0x8000 is not an MR8880 sample word"},
      {"neighbours too far apart, linear",
       AtOneKilohertz("8835", {Ramp(4)}),
       AtOneKilohertz("8835", {{32767, -32768, 0, 0}}),
       Resampling::Linear,
       {},
       "channel 1 at master sample 0: difference -32768 - 32767 of neighbouring slave values does not fit 16 bits"},
      {"-32768 cannot be inverted, linear",
       AtOneKilohertz("8835", {Ramp(4)}),
       AtOneKilohertz("8835", {{-32768, -32768, -32768, -32768}}),
       Resampling::Linear,
       {16},
       "channel 1 at master sample 0: value -32768 cannot be inverted"},
      {"full scale swings, sinc: held at the limits",
       AtOneKilohertz("8835", {Ramp(4)}),
       AtOneKilohertz("8835", {{32767, -32768, 32767, -32768}}),
       Resampling::Sinc,
       {16},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairFixture pair(c.master, c.slave);
    // Every case is half a sample early, so master sample 0 sits at slave position 0.5 and takes
    // slaves 0 and 1.
    const auto merged = pair.MergePlaced(c.resampling, TimeCorrection{-0.0005, 0}, std::nullopt, c.inverted);
    // An empty message_end marks a case that must merge: sinc holds full-scale swings at the word
    // limits instead of failing.
    if (std::strlen(c.message_end) == 0) {
      ASSERT_TRUE(merged) << EnglishText(merged.error());
      continue;
    }
    ASSERT_FALSE(merged);
    EXPECT_EQ(merged.error().kind, ErrorKind::ValueLimit);
    const std::string message = EnglishText(merged.error());
    // Only the end is compared, because the message begins with the path of the file at fault; min
    // keeps substr in range for a short message.
    EXPECT_EQ(message.substr(message.size() - std::min(message.size(), std::strlen(c.message_end))), c.message_end)
        << message;
    // A failed merge leaves no output file.
    EXPECT_FALSE(std::filesystem::exists(pair.output_path()));
  }
}

}  // namespace
}  // namespace memmerge::testing
