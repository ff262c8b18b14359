#include "ui/waveform_picture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "memfile/mem_writer.h"
#include "support/temp_dir.h"
#include "ui/picture_style.h"

namespace memmerge::ui {
namespace {

using memmerge::testing::TempDir;

// A recording of one 500mV channel holding 0 throughout: samples_per_div samples per
// division of time_per_div, record_length_div divisions long.
Waveform Load(const TempDir& dir, const std::string& time_per_div, const std::string& samples_per_div,
              const std::string& record_length_div, const std::string& pretrigger_percent, std::int64_t samples) {
  RecordingSpec spec;
  spec.time_per_div = time_per_div;
  spec.samples_per_div = samples_per_div;
  spec.record_length_div = record_length_div;
  spec.pretrigger_percent = pretrigger_percent;
  spec.channels = {{.slot = 0}};
  spec.samples = samples;
  EXPECT_TRUE(WriteRecording(dir / "w.mem", spec));
  auto waveform = LoadWaveform(dir / "w.mem");
  EXPECT_TRUE(waveform) << (waveform ? "" : EnglishText(waveform.error()));
  return std::move(*waveform);
}

void ExpectValues(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_DOUBLE_EQ(actual[i], expected[i]) << "at " << i;
}

TEST(WaveformPicture, TimeTicksStandOnTheirSamplesColumns) {
  struct Recording {
    std::string time_per_div;  // 100 samples per division
    std::string record_length_div;
    std::string pretrigger;
    std::int64_t samples;
  };
  struct Plot {
    int left, width, min_spacing;
  };
  struct Case {
    const char* name;
    Recording recording;
    Plot plot;
    std::string unit;
    std::vector<double> values;
    double step;
    std::vector<int> x;
  };
  const Case cases[] = {
      // 10 kHz, 10 samples before the trigger: -1 ms .. 8.9 ms; a line through every
      // sample, sample k at column k.
      {"milliseconds, a line per sample",
       {"10ms", "1", "10", 100},
       {0, 100, 20},
       "ms",
       {0, 2, 4, 6, 8},
       2,
       {10, 30, 50, 70, 90}},
      {"the plot's left edge moves every tick",
       {"10ms", "1", "10", 100},
       {40, 100, 20},
       "ms",
       {0, 2, 4, 6, 8},
       2,
       {50, 70, 90, 110, 130}},
      // 100 kHz: -0.1 ms .. 0.89 ms, no point a millisecond from the trigger.
      {"under a millisecond reads in microseconds",
       {"1ms", "1", "10", 100},
       {0, 100, 20},
       "µs",
       {0, 200, 400, 600, 800},
       200,
       {10, 30, 50, 70, 90}},
      // 1 MHz, half before the trigger: -50 µs .. 49 µs.
      {"ticks on both sides of the trigger",
       {"100us", "1", "50", 100},
       {0, 100, 20},
       "µs",
       {-40, -20, 0, 20, 40},
       20,
       {10, 30, 50, 70, 90}},
      // 100 Hz, no pre-trigger: 0 .. 9.99 s over 100 columns of 10 samples each.
      {"seconds, drawn by columns", {"1s", "10", "0", 1000}, {0, 100, 25}, "s", {0, 5}, 5, {0, 50}},
      {"a plot narrower than one spacing still has a step", {"10ms", "1", "10", 100}, {0, 10, 20}, "ms", {0}, 10, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Recording& r = c.recording;
    const Waveform waveform = Load(dir, r.time_per_div, "100", r.record_length_div, r.pretrigger, r.samples);
    const TimeTicks ticks = TimeTicksOf(waveform, SampleAxis(waveform.sample_count(), c.plot.width), c.plot.left,
                                        c.plot.width, c.plot.min_spacing);
    EXPECT_EQ(ticks.unit.name, c.unit);
    ExpectValues(ticks.values, c.values);
    EXPECT_DOUBLE_EQ(ticks.step, c.step);
    EXPECT_EQ(ticks.x, c.x);
  }
}

TEST(WaveformPicture, StripValuesSpanTheWholeRecord) {
  struct Case {
    const char* name;
    std::vector<ColumnRange> columns;
    ChannelPlotScale scale;
    int height, min_spacing;
    ValueSpan span;
    std::vector<double> ticks;
    double step;
  };
  const Case cases[] = {
      // -50 .. 100 mV with 5 % of air: -57.5 .. 107.5.
      {"extremes from different columns",
       {{-100, 50}, {0, 200}},
       {0.5, "mV", 500},
       100,
       20,
       {-57.5, 107.5},
       {-50, 0, 50, 100},
       50},
      {"a flat signal spans a division each way", {{10, 10}, {10, 10}}, {1, "V", 5}, 40, 20, {5, 15}, {5, 10, 15}, 5},
      {"counts of a channel without a scale", {{-3, 3}}, {1, "counts", 1}, 80, 20, {-3.3, 3.3}, {-2, 0, 2}, 2},
      {"a strip lower than one spacing: one step at most",
       {{-100, 50}, {0, 200}},
       {0.5, "mV", 500},
       10,
       20,
       {-57.5, 107.5},
       {0},
       200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StripValues values = StripValuesOf(c.columns, c.scale, c.height, c.min_spacing);
    EXPECT_DOUBLE_EQ(values.span.low, c.span.low);
    EXPECT_DOUBLE_EQ(values.span.high, c.span.high);
    ExpectValues(values.ticks, c.ticks);
    EXPECT_DOUBLE_EQ(values.step, c.step);
  }
}

TEST(WaveformPicture, HeaderItemsAreThePanelsInTheLinesOrder) {
  TempDir dir;
  // 100 kHz, 100 samples: a record of 0.99 ms.
  const Waveform waveform = Load(dir, "1ms", "100", "1", "10", 100);
  struct Item {
    std::string caption, value, unit;
  };
  const Item expected[] = {
      {"測定器形式", "8835", ""},     {"測定年月日", "12/10/06(土)", ""}, {"測定開始時間", "10:00:00", ""},
      {"ｻﾝﾌﾟﾘﾝｸﾞ周期", "100", "kHz"}, {"全ｻﾝﾌﾟﾙ数", "100", "回"},         {"ﾌﾟﾘﾄﾘｶﾞ", "10", "％"},
      {"記録時間", "0.99", "ms"},
  };
  const std::vector<PictureHeaderItem> items = PictureHeaderItems(waveform);
  ASSERT_EQ(items.size(), std::size(expected));
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(expected[i].caption);
    EXPECT_EQ(items[i].caption, expected[i].caption);
    EXPECT_EQ(items[i].value, expected[i].value);
    EXPECT_EQ(items[i].unit, expected[i].unit);
  }
}

// A narrow picture wraps the header: every item is placed, none left out, and none
// runs past the edge unless it is wider than a line by itself.
TEST(WaveformPicture, TheHeaderWrapsRatherThanLeavingItemsOut) {
  struct Case {
    const char* name;
    int line_width;
    std::vector<int> widths;
    std::vector<HeaderPlace> places;
    int lines;
  };
  // A name of 50 pixels, gaps of 10: the first item starts at 70.
  const Case cases[] = {
      {"all beside the name", 400, {100, 100}, {{0, 70}, {0, 180}}, 1},
      {"exactly to the edge", 280, {100, 100}, {{0, 70}, {0, 180}}, 1},
      {"one pixel short: the second goes down", 279, {100, 100}, {{0, 70}, {1, 0}}, 2},
      {"the first already too wide beside the name", 150, {100, 100}, {{1, 0}, {2, 0}}, 3},
      {"lines filled in turn", 230, {100, 100, 100, 100}, {{0, 70}, {1, 0}, {1, 110}, {2, 0}}, 3},
      {"wider than a whole line: alone on its line", 120, {300, 20}, {{1, 0}, {2, 0}}, 3},
      {"no items", 100, {}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HeaderPlacement placement = PlaceHeaderItems(50, c.widths, c.line_width, 10);
    ASSERT_EQ(placement.items.size(), c.places.size());
    for (std::size_t i = 0; i < c.places.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(placement.items[i].line, c.places[i].line);
      EXPECT_EQ(placement.items[i].x, c.places[i].x);
      if (c.widths[i] <= c.line_width) {
        EXPECT_LE(placement.items[i].x + c.widths[i], c.line_width);
      }
    }
    EXPECT_EQ(placement.lines, c.lines);
  }
}

TEST(WaveformPicture, RangeCaptionIsTheRangeAsShownPerDivision) {
  struct Case {
    const char* name;
    ScaledChannel channel;
    const char* caption;
  };
  const Case cases[] = {
      {"millivolts", {"ch1", "500mV", "mV", 500, 0.3125}, "500mV/div"},
      {"a decimal range", {"ch2", "1.25V", "V", 1.25, 0.00078125}, "1.25V/div"},
      {"a range without a number keeps its text", {"ch3", "mV", "mV", 0, 0}, "mV/div"},
      {"an empty range", {"ch4", "", "", 0, 0}, "/div"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RangeCaption(c.channel), c.caption);
  }
}

TEST(WaveformPicture, ColumnStrokesMeetTheStrokeBefore) {
  // Counts onto rows 0..100 for values -50..50: row = 50 - value.
  const ValueAxis axis({-50, 50}, 0, 101);
  const std::vector<ColumnRange> columns = {{0, 0}, {40, 45}, {-30, -20}, {-25, -22}, {10, 10}};
  const std::vector<ColumnStroke> strokes = ColumnStrokes(columns, axis, 1.0);
  ASSERT_EQ(strokes.size(), columns.size());
  const std::pair<int, int> expected[] = {
      {50, 50},  // first column as it is
      {5, 50},   // a rise reaches down to where the trace was
      {50, 80},  // a fall reaches up to where the trace was
      {72, 75},  // within the one before: unchanged
      {40, 72},  // a rise reaches down to the top of the stroke before
  };
  for (std::size_t x = 0; x < strokes.size(); ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(strokes[x].top, expected[x].first);
    EXPECT_EQ(strokes[x].bottom, expected[x].second);
  }
}

TEST(WaveformPicture, AChannelWithoutAUsableRangeIsDrawnInCounts) {
  struct Case {
    const char* name;
    ScaledChannel channel;
    double per_count;
    const char* unit;
    double division;
  };
  const double huge = std::numeric_limits<double>::max() / 10;
  const Case cases[] = {
      {"a range", {"ch1", "500mV", "mV", 500, 0.5}, 0.5, "mV", 500},
      {"no range number", {"ch1", "mV", "mV", 0, 0.5}, 0.5, "mV", 1},
      {"unknown scale", {"ch1", "", "", 0, 0}, 1, "counts", 1},
      {"a scale too large for the axis", {"ch1", "1E308V", "V", huge, huge}, 1, "counts", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChannelPlotScale scale = PlotScaleOf(c.channel);
    EXPECT_EQ(scale.per_count, c.per_count);
    EXPECT_EQ(scale.unit, c.unit);
    EXPECT_EQ(scale.division, c.division);
  }
}

// Both painters draw with this one style: a channel's trace must stand out from the
// trigger's marker and from the channels beside it, and the ninth channel takes the
// first one's colour again.
TEST(WaveformPicture, EveryTraceColourDiffersFromTheTriggersAndItsNeighbours) {
  const PictureStyle& style = kPictureStyle;
  for (std::size_t c = 0; c < style.traces.size(); ++c) {
    SCOPED_TRACE(c);
    EXPECT_NE(style.traces[c], style.trigger);
    EXPECT_NE(style.traces[c], style.ground);
    for (std::size_t other = 0; other < c; ++other) EXPECT_NE(style.traces[c], style.traces[other]);
  }
  EXPECT_EQ(style.TraceOf(8), style.TraceOf(0));
  EXPECT_EQ(style.TraceOf(17), style.TraceOf(1));
}

}  // namespace
}  // namespace memmerge::ui
