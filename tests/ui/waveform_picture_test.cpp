#include "ui/waveform_picture.h"

#include <gtest/gtest.h>

#include <limits>

namespace memmerge::ui {
namespace {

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

}  // namespace
}  // namespace memmerge::ui
