/*
 * Tests the measurement of a window of a recording. MeasureRecording opens a written MEM file,
 * keeps the samples whose times lie within optional bounds, and gives each channel's sample count,
 * extremes, peak-to-peak, mean, RMS and the times of the first extremes. WindowMeasure, fed with
 * blocks through Add, must give bit-identical figures however the rows are split into blocks.
 * Requests that select no sample, name unknown or repeated channels, or point at a missing file
 * must fail with a message that names the file.
 */
#include "export/window_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "export/recording_source.h"
#include "memfile/mem_writer.h"
#include "support/temp_dir.h"

namespace memmerge {
namespace {

using memmerge::testing::TempDir;

// One channel of the given values (8835 words), 1600 counts per division of 1V, so one
// count is 1/1600 V, at 100 kHz with 10 % pre-trigger.
std::filesystem::path Recording(const TempDir& dir, const std::vector<int>& values, int channels = 1) {
  RecordingSpec spec;
  spec.samples = static_cast<std::int64_t>(values.size());
  spec.record_length_div = "1";
  spec.channels.clear();
  for (int c = 0; c < channels; ++c) spec.channels.push_back({.slot = c, .range = "1V"});
  // The lambda holds its own copy of values. Channel c gets the values times c + 1, so in a
  // two-channel recording the channels differ.
  spec.value = [values](std::int64_t k, int c) { return values[static_cast<std::size_t>(k)] * (c + 1); };
  EXPECT_TRUE(WriteRecording(dir / "rec.mem", spec));
  return dir / "rec.mem";
}

TEST(WindowMeasure, FiguresOfAWindow) {
  struct Case {
    const char* name;
    std::vector<int> values;
    std::optional<int> from, to;  // sample whose time is the bound
    std::int64_t samples;
    double min, max, mean, rms;
    int at_min, at_max;  // sample of the first extreme
  };
  // Values are counts of 1/1600 V. In the second case 800, 3200, 3200, -800, -800 become 0.5, 2,
  // 2, -0.5, -0.5 V, so the mean is 3.5 / 5 = 0.7, the minimum is first reached at sample 3 and
  // the maximum at sample 1. In the third case samples 1 to 3 are 1, 2 and 3 V, so the RMS is
  // sqrt(14 / 3).
  const Case cases[] = {
      {"a square wave of 1 V", {1600, -1600, 1600, -1600}, {}, {}, 4, -1, 1, 0, 1, 1, 0},
      {"the first of equal extremes names the time",
       {800, 3200, 3200, -800, -800},
       {},
       {},
       5,
       -0.5,
       2,
       0.7,
       std::sqrt((0.25 + 4 + 4 + 0.25 + 0.25) / 5),
       3,
       1},
      {"bounds on sample times take both", {0, 1600, 3200, 4800, 6400}, 1, 3, 3, 1, 3, 2, std::sqrt(14.0 / 3), 1, 3},
      {"a window of one sample", {0, -4800, 0}, 1, 1, 1, -3, -3, -3, 3, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto path = Recording(dir, c.values);
    const auto source = OpenRecordingSource(path);
    ASSERT_TRUE(source);
    // Bounds are taken from the source's own scale, so each one lands exactly on a sample's time
    // and that sample is included.
    const auto time_of = [&](int k) { return source->scale.TimeOf(k); };
    // The fields are the path, the channel labels (none given here), the start bound and the end
    // bound.
    MeasureRequest request{path, {}, {}, {}};
    if (c.from) request.from_seconds = time_of(*c.from);
    if (c.to) request.to_seconds = time_of(*c.to);
    const auto measured = MeasureRecording(request);
    ASSERT_TRUE(measured) << EnglishText(measured.error());
    ASSERT_EQ(measured->measures.size(), 1u);
    const ChannelMeasure& m = measured->measures[0];
    EXPECT_EQ(m.samples, c.samples);
    EXPECT_DOUBLE_EQ(m.min, c.min);
    EXPECT_DOUBLE_EQ(m.max, c.max);
    // Peak-to-peak must be exactly max - min, with no rounding of its own.
    EXPECT_DOUBLE_EQ(m.peak_to_peak, c.max - c.min);
    EXPECT_NEAR(m.mean, c.mean, 1e-12);
    EXPECT_NEAR(m.rms, c.rms, 1e-12);
    EXPECT_NEAR(m.t_min, time_of(c.at_min), 1e-12);
    EXPECT_NEAR(m.t_max, time_of(c.at_max), 1e-12);
    EXPECT_EQ(measured->channels[0].unit, "V");
  }
}

// The preview measures its record in memory in one block, the command line from the
// file in blocks: any split must give the same bits.
TEST(WindowMeasure, AnySplitIntoBlocksGivesTheSameBits) {
  RecordingScale scale;
  scale.sample_rate_hz = 1000;
  scale.pretrigger_samples = 7;
  // The two channels have different factors, so an error in the per-channel scaling cannot pass
  // unnoticed.
  scale.channels = {{"ch1", "1V", "V", 1, 1.0 / 1600}, {"ch2", "3mV", "mV", 3, 3.0 / 1600}};
  std::mt19937 random(23);
  std::uniform_int_distribution<int> byte(0, 255);
  // Two interleaved channels of 9973 rows filled with random bytes, so that many word patterns are
  // tried in each format.
  std::vector<StoredWord> words(2 * 9973);
  for (StoredWord& word : words)
    word = {static_cast<std::uint8_t>(byte(random)), static_cast<std::uint8_t>(byte(random))};
  for (const WordFormat format : {WordFormat::Signed16, WordFormat::Offset8192}) {
    // The selection {1, 0} lists channel 1 first, so the results follow that order, as the check
    // on a[j].channel confirms.
    WindowMeasure whole(scale, format, {1, 0});
    whole.Add(words.data(), 2, 0, 9973);
    WindowMeasure split(scale, format, {1, 0});
    // Block sizes grow as 1, 4, 13, 40, 121, …, starting at rows 0, 1, 5, 18, 58, …; the block of
    // 9841 rows starting at row 4916 is clipped to the remaining 5057.
    for (std::int64_t first = 0, size = 1; first < 9973; first += size, size = size * 3 + 1) {
      const std::int64_t count = std::min<std::int64_t>(size, 9973 - first);
      split.Add(words.data() + first * 2, 2, first, count);
    }
    const auto a = whole.Results();
    const auto b = split.Results();
    for (std::size_t j = 0; j < 2; ++j) {
      SCOPED_TRACE(j);
      EXPECT_EQ(a[j].channel, j == 0 ? 1 : 0);
      EXPECT_EQ(a[j].samples, 9973);
      // The checks compare exact equality rather than a tolerance, because the whole and split
      // runs must agree to the bit.
      EXPECT_EQ(a[j].min, b[j].min);
      EXPECT_EQ(a[j].max, b[j].max);
      EXPECT_EQ(a[j].mean, b[j].mean);
      EXPECT_EQ(a[j].rms, b[j].rms);
      EXPECT_EQ(a[j].t_min, b[j].t_min);
      EXPECT_EQ(a[j].t_max, b[j].t_max);
    }
  }
}

TEST(WindowMeasure, RefusesWhatHoldsNoSampleNamingTheFile) {
  TempDir dir;
  // Two channels are used so that the message for an unknown label can list ch1 and ch2.
  const auto path = Recording(dir, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 2);
  const auto whole = MeasureRecording({path, {}, {}, {}});
  ASSERT_TRUE(whole);
  // from_seconds of an unbounded measure is the time of the first sample; at 100 kHz the samples
  // follow every 1e-5 s.
  const double start = whole->from_seconds;
  struct Case {
    const char* name;
    MeasureRequest request;
    std::string message_part;
  };
  // start + 2.2e-5 to start + 2.8e-5 lies between samples 2 and 3, so the window holds no sample
  // even though from is less than to.
  const Case cases[] = {
      {"from after to", {path, {}, start + 5e-5, start + 2e-5}, "no sample lies from"},
      {"between two samples", {path, {}, start + 2.2e-5, start + 2.8e-5}, "no sample lies from"},
      {"after the record", {path, {}, start + 1, {}}, "no sample lies from"},
      {"not a number", {path, {}, std::nan(""), {}}, "a time bound is not a number"},
      {"a label the recording lacks", {path, {"ch7"}, {}, {}}, "no channel \"ch7\"; the recording has ch1, ch2"},
      {"a label twice", {path, {"ch2", "ch2"}, {}, {}}, "ch2"},
      {"no such file", {dir / "none.mem", {}, {}, {}}, "none.mem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto measured = MeasureRecording(c.request);
    ASSERT_FALSE(measured);
    const std::string text = EnglishText(measured.error());
    EXPECT_NE(text.find(c.message_part), std::string::npos) << text;
    // Every message must carry the file's name, rec.mem or none.mem, and so contains "mem".
    EXPECT_NE(text.find("mem"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace memmerge
