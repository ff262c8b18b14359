/*
 * Tests how the preview reads recordings. Files written by WriteRecording are loaded back by
 * LoadWaveform, and the tests check the per-column min/max reduction used for drawing, the scaling
 * of counts into the range's unit, the time axis around the trigger, and how channels are found in
 * merged files past sixteen blocks. Files that cannot be drawn must be refused with a reason. Each
 * case writes one recording into its own temporary directory and reads it back, so the writer and
 * the reader are tested together.
 */
#include "ui/waveform.h"

#include <gtest/gtest.h>

#include "base/platform/platform.h"
#include "memfile/mem_writer.h"
#include "support/temp_dir.h"
#include "ui/form01.h"
#include "ui/plot_geometry.h"

namespace memmerge::ui {
namespace {

using memmerge::testing::TempDir;

// A recording of one channel holding the given values (8835 words), 100 samples per
// 1 ms division, so 100 kHz.
Waveform Load(const TempDir& dir, const std::string& model, const std::vector<std::vector<int>>& values,
              const std::string& range = "500mV", const std::string& counts_per_div = "1600",
              const std::string& record_length_div = "1", const std::string& pretrigger = "10") {
  // Every channel gets the same range, at consecutive slots. The sample count is taken from the
  // first channel, so every inner vector must be at least that long.
  RecordingSpec spec;
  spec.model = model;
  spec.counts_per_div = counts_per_div;
  spec.record_length_div = record_length_div;
  spec.pretrigger_percent = pretrigger;
  spec.channels.clear();
  for (std::size_t c = 0; c < values.size(); ++c)
    spec.channels.push_back({.slot = static_cast<int>(c), .range = range});
  spec.samples = static_cast<std::int64_t>(values[0].size());
  // The values are captured by copy, so spec.value does not depend on the caller's vector staying
  // alive.
  spec.value = [values](std::int64_t k, int c) { return values[c][k]; };
  EXPECT_TRUE(WriteRecording(dir / "w.mem", spec));
  auto waveform = LoadWaveform(dir / "w.mem");
  EXPECT_TRUE(waveform) << (waveform ? "" : EnglishText(waveform.error()));
  return std::move(*waveform);
}

TEST(Waveform, MinMaxPerPixelColumn) {
  struct Case {
    const char* name;
    std::vector<int> values;
    std::int64_t first, count;
    int columns;
    std::vector<ColumnRange> expected;
  };
  // How the columns split: 7 samples over 3 columns give 2, 2 and 3, the last taking the rest. 2
  // samples over 4 columns give each sample two columns. A window starting at sample 2 and asking
  // for 10 is cut to the one sample there. A single 30000 survives because each column keeps its
  // minimum and maximum.
  const Case cases[] = {
      {"two samples per column", {1, 5, -3, 2, 7, 7}, 0, 6, 3, {{1, 5}, {-3, 2}, {7, 7}}},
      {"uneven split", {0, 1, 2, 3, 4, 5, 6}, 0, 7, 3, {{0, 1}, {2, 3}, {4, 6}}},
      {"fewer samples than columns repeat", {10, 20}, 0, 2, 4, {{10, 10}, {10, 10}, {20, 20}, {20, 20}}},
      {"a window of the record", {9, 1, 2, 3, 4, 9}, 1, 4, 2, {{1, 2}, {3, 4}}},
      {"window past the end is cut", {1, 2, 3}, 2, 10, 1, {{3, 3}}},
      {"one column", {4, -8, 6}, 0, 3, 1, {{-8, 6}}},
      {"a spike survives decimation", {0, 0, 0, 30000, 0, 0, 0, 0}, 0, 8, 2, {{0, 30000}, {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Waveform waveform = Load(dir, "8835", {c.values});
    EXPECT_EQ(MinMaxColumns(waveform, 0, c.first, c.count, c.columns), c.expected);
  }
  TempDir dir;
  const Waveform waveform = Load(dir, "8835", {{1, 2}});
  // Zero columns, or a window that starts past the last sample (5 of 2), gives no columns at all.
  EXPECT_TRUE(MinMaxColumns(waveform, 0, 0, 2, 0).empty());
  EXPECT_TRUE(MinMaxColumns(waveform, 0, 5, 2, 3).empty());
}

TEST(Waveform, AllChannelsInOnePassGiveWhatEachChannelGives) {
  struct Case {
    const char* name;
    std::string model;
    std::vector<std::vector<int>> values;
    std::int64_t first, count;
    int columns;
  };
  const Case cases[] = {
      {"3 channels", "8835", {{1, -5, 3, 9, -32768, 2}, {0, 0, 7, 0, 0, 1}, {32767, 4, 4, 4, -1, 0}}, 0, 6, 4},
      {"MR8880 words around its offset", "MR8880", {{-8192, 0, 24575, 5}, {100, -100, 0, 8191}}, 0, 4, 3},
      {"a window with more columns than samples", "8841", {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}, 1, 3, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Waveform waveform = Load(dir, c.model, c.values);
    const auto all = MinMaxColumnsOfAllChannels(waveform, c.first, c.count, c.columns);
    ASSERT_EQ(all.size(), c.values.size());
    for (int ch = 0; ch < static_cast<int>(c.values.size()); ++ch) {
      EXPECT_EQ(all[ch], MinMaxColumns(waveform, ch, c.first, c.count, c.columns)) << "channel " << ch;
    }
  }
}

// A step at the trigger point is drawn in the column where the trigger marker stands,
// however the samples divide among the columns.
TEST(Waveform, AStepAtTheTriggerIsDrawnInTheTriggersColumn) {
  TempDir dir;
  // 1 division of 100 samples, 10 % pre-trigger: trigger at sample 10 of 101.
  std::vector<int> step(101, 0);
  for (std::size_t k = 10; k < step.size(); ++k) step[k] = 1000;
  const Waveform waveform = Load(dir, "8835", {step});
  for (const int columns : {3, 7, 10, 33, 50}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    const SampleAxis axis(waveform.sample_count(), columns);
    // The test needs the axis in its by-columns mode for every column count tried.
    ASSERT_TRUE(axis.by_columns());
    const auto ranges = MinMaxColumnsOfAllChannels(waveform, 0, waveform.sample_count(), columns)[0];
    const int trigger_column = axis.ColumnOf(waveform.scale.pretrigger_samples);
    // The trigger column holds the step's 1000 and the column before it holds only 0, so the step
    // is drawn neither a column early nor a column late.
    EXPECT_EQ(ranges[trigger_column].max, 1000);
    if (trigger_column > 0) {
      EXPECT_EQ(ranges[trigger_column - 1].max, 0);
    }
    // The time axis puts 0 s on the same column.
    const double trigger_position = waveform.scale.pretrigger_samples +
                                    waveform.TimeOf(waveform.scale.pretrigger_samples) * waveform.scale.sample_rate_hz;
    EXPECT_EQ(static_cast<int>(axis.XOfPosition(trigger_position)), trigger_column);
  }
}

TEST(Waveform, ValuesInTheUnitOfTheRange) {
  struct Case {
    const char* name;
    std::string model, range, counts_per_div;
    int value;
    std::string unit;
    double physical;
  };
  // Physical = value × range ÷ counts per division. 1600 × 500 ÷ 1600 = 500 mV; -800 × 5 ÷ 1600 =
  // -2.5 V; 250 × 1 ÷ 1000 = 0.25 V. Zero counts per division gives 0.
  const Case cases[] = {
      {"500 mV per 1600 counts", "8835", "500mV", "1600", 1600, "mV", 500},
      {"half a division down", "8835", "5V", "1600", -800, "V", -2.5},
      {"MR8880 word offset removed", "MR8880", "1V", "1000", 250, "V", 0.25},
      {"unit lost in a merged range", "8835", "3.9062", "1250", 1250, "", 3.9062},
      {"no counts per division: no scale", "8835", "1V", "0", 100, "V", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Sample 0 is 0; the value under test is sample 1.
    const Waveform waveform = Load(dir, c.model, {{0, c.value}}, c.range, c.counts_per_div);
    EXPECT_EQ(waveform.scale.channels[0].unit, c.unit);
    EXPECT_EQ(waveform.Value(1, 0), c.value);
    EXPECT_DOUBLE_EQ(waveform.Physical(1, 0), c.physical);
  }
}

TEST(Waveform, TimeAxisStartsBeforeTheTrigger) {
  TempDir dir;
  // 1 division of 100 samples at 100 kHz, 10 % pre-trigger: the trigger is sample 10.
  const Waveform waveform = Load(dir, "8835", {std::vector<int>(101, 0)});
  EXPECT_EQ(waveform.scale.pretrigger_samples, 10);
  EXPECT_DOUBLE_EQ(waveform.TimeOf(10), 0.0);
  // At 100 kHz a sample lasts 10 µs: sample 0 is 10 samples before the trigger, -0.0001 s, and
  // sample 100 is 90 after it, 0.0009 s.
  EXPECT_DOUBLE_EQ(waveform.TimeOf(0), -0.0001);
  EXPECT_DOUBLE_EQ(waveform.TimeOf(100), 0.0009);
}

// A merged file of more than 16 channels keeps the slave's channel blocks past block
// 16; the preview must find them, or it would read the data section with too few
// channels per sample.
TEST(Waveform, AMergedFileShowsTheSlavesChannelsPastTheSixteenSlots) {
  struct Case {
    const char* name;
    std::string master_model, slave_model;
    int master_channels, slave_channels;
    int slave_factor;  // the slave's values in the master's scale
  };
  const Case cases[] = {
      {"4 + 4 within the slots", "8835", "8835", 4, 4, 1},
      {"12 + 8", "8835", "8841", 12, 8, 1},
      {"16 + 16", "8835", "8835", 16, 16, 1},
      {"MR8880 master, 16 + 1", "MR8880", "8835", 16, 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directories(dir / "m");
    std::filesystem::create_directories(dir / "s");
    const auto side = [](const std::string& model, int channels, int sign) {
      RecordingSpec spec;
      spec.model = model;
      spec.record_length_div = "1";
      spec.samples = 101;
      spec.channels.clear();
      for (int ch = 0; ch < channels; ++ch) spec.channels.push_back({.slot = ch, .range = "1V"});
      // The channel index sits in the hundreds and k % 7 in the units; the slave's values are
      // negated, so any channel read from the wrong side or position shows up.
      spec.value = [sign](std::int64_t k, int ch) { return sign * (100 * ch + static_cast<int>(k % 7)); };
      return spec;
    };
    ASSERT_TRUE(WriteRecording(dir / "m" / "A.MEM", side(c.master_model, c.master_channels, 1)));
    ASSERT_TRUE(WriteRecording(dir / "s" / "A.MEM", side(c.slave_model, c.slave_channels, -1)));
    Form01 form(dir.path());
    form.Dir1(0).SetPath(dir / "m");
    form.Dir1(1).SetPath(dir / "s");
    // Merged files are named with the prefix Σ in the temporary directory, as the run writes them.
    form.Text1().SetText(platform::Utf8Of(dir / "Σ"));
    form.Command4().Click();
    ASSERT_EQ(form.last_run_summary().merged, 1) << form.StatusLine().caption();

    const auto merged = LoadWaveform(form.last_merged_file());
    ASSERT_TRUE(merged) << EnglishText(merged.error());
    const int total = c.master_channels + c.slave_channels;
    ASSERT_EQ(static_cast<int>(merged->scale.channels.size()), total);
    // Channel labels go on numbering across the two sides, so the last one is ch followed by the
    // total.
    EXPECT_EQ(merged->scale.channels.back().label, "ch" + std::to_string(total));
    // Under an MR8880 master the slave's last channel is shown with a range of 0.25V, and its
    // values are scaled by 4. For example, the only slave channel at k = 50 gives -4 × (0 + 50 %
    // 7) = -4.
    EXPECT_EQ(merged->scale.channels.back().range_text, c.slave_factor == 1 ? "1V" : "0.25V");
    for (const std::int64_t k : {0, 50, 100}) {
      // k % 7 is 0, 1 and 2 at k = 0, 50 and 100, so each checked sample differs.
      EXPECT_EQ(merged->Value(k, c.master_channels - 1), 100 * (c.master_channels - 1) + k % 7) << k;
      EXPECT_EQ(merged->Value(k, total - 1), -c.slave_factor * (100 * (c.slave_channels - 1) + k % 7)) << k;
    }
  }
}

TEST(Waveform, ABlockPastTheSlotsCountsOnlyWithTheDataToMatch) {
  TempDir dir;
  RecordingSpec spec;
  spec.samples = 10;
  spec.channels.clear();
  for (int ch = 0; ch < 16; ++ch) spec.channels.push_back({.slot = ch});
  auto bytes = BuildRecording(spec);
  ASSERT_TRUE(bytes);
  // Block 17, information of the recorder's own, happens to read as a channel block.
  std::copy_n(bytes->begin() + 512, 512, bytes->begin() + 17 * 512);
  testing::WriteBytes(dir / "w.mem", *bytes);
  const auto waveform = LoadWaveform(dir / "w.mem");
  ASSERT_TRUE(waveform) << EnglishText(waveform.error());
  EXPECT_EQ(waveform->scale.channels.size(), 16u);
}

TEST(Waveform, RefusesWhatCannotBeDrawn) {
  TempDir dir;
  // 600 bytes of 'x' fail at the signature, the file's first two bytes.
  testing::WriteBytes(dir / "garbage.mem", std::vector<std::uint8_t>(600, 'x'));
  const auto garbage = LoadWaveform(dir / "garbage.mem");
  ASSERT_FALSE(garbage);
  EXPECT_EQ(EnglishText(garbage.error()),
            (dir / "garbage.mem").string() + ": not a recognised recording: signature \"xx\" is not \"HW\"");
  RecordingSpec spec;
  spec.samples = 1000;
  // The header promises 2000 samples and the file holds 1000, so the load must fail as TooShort
  // rather than read past the end.
  spec.total_samples = "2000";  // more samples than the file holds
  ASSERT_TRUE(WriteRecording(dir / "short.mem", spec));
  const auto too_short = LoadWaveform(dir / "short.mem");
  ASSERT_FALSE(too_short);
  EXPECT_EQ(too_short.error().kind, ErrorKind::TooShort);
  spec = RecordingSpec{};
  spec.samples = 10;
  // A negative number of samples per division gives a negative sampling rate, which yields no time
  // axis, so the load is refused.
  spec.samples_per_div = "-100";
  ASSERT_TRUE(WriteRecording(dir / "backwards.mem", spec));
  const auto backwards = LoadWaveform(dir / "backwards.mem");
  ASSERT_FALSE(backwards);
  EXPECT_EQ(EnglishText(backwards.error()),
            (dir / "backwards.mem").string() + ": sampling rate of -100 kHz gives no time axis");
}

}  // namespace
}  // namespace memmerge::ui
