/*
 * Table-driven tests pin down the plot geometry helpers: the choice of tick step, the ticks and
 * their text, the time-axis unit, where samples and times land in pixel columns, how values map to
 * rows, and how strips share the height. Each table runs its cases under SCOPED_TRACE, so a
 * failure names its case. The column test rebuilds the min-max column split by hand and checks
 * SampleAxis::ColumnOf against it, sample by sample.
 */
#include "ui/plot_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace memmerge::ui {
namespace {

TEST(PlotGeometry, TickStepIsOneTwoOrFiveTimesAPowerOfTen) {
  struct Case {
    const char* name;
    double span;
    double max_steps;
    double step;
  };
  // The expected step is the smallest 1, 2 or 5 times a power of ten not below span / max_steps.
  // For example, 10 over 4 needs 2.5, which becomes 5, and 0.0034 over 4 needs 0.00085, which
  // becomes 0.001. Empty, reversed, NaN or infinite spans, and zero steps, give 0.
  const Case cases[] = {
      {"exact fit", 10, 5, 2},
      {"next multiple up", 10, 4, 5},
      {"up to the next power", 7, 1, 10},
      {"tenths", 1, 10, 0.1},
      {"room for part of a step more", 8.25, 4.87, 2},
      {"milliseconds of a short record", 0.0034, 4, 0.001},
      {"a step that the span holds just so", 0.6, 3, 0.2},
      {"empty span", 0, 5, 0},
      {"reversed span", -1, 5, 0},
      {"no room for a step", 10, 0, 0},
      {"not a number", std::nan(""), 5, 0},
      {"infinite", std::numeric_limits<double>::infinity(), 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so a step such as 0.1 or 0.2 reached
    // by arithmetic still matches its literal.
    EXPECT_DOUBLE_EQ(NiceTickStep(c.span, c.max_steps), c.step);
  }
}

TEST(PlotGeometry, TicksAreTheMultiplesOfTheStepWithinTheAxis) {
  struct Case {
    const char* name;
    double lo, hi;
    double max_steps;
    std::vector<double> ticks;
  };
  // The ticks are the multiples of the step within [lo, hi]. For example, -18.75 .. -3 over 4
  // steps needs 3.94, so the step is 5 and the ticks are -15, -10 and -5. A flat axis has step 0
  // and no ticks.
  const Case cases[] = {
      {"a demo record in ms", -2, 18, 10, {-2, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},
      {"ends off the grid", -0.1, 0.9, 5, {0, 0.2, 0.4, 0.6, 0.8}},
      // 0.3 / 0.1 and 0.7 / 0.1 fall a bit short of 3 and 7 in binary.
      {"ends on the grid in decimal only", 0.3, 0.7, 4, {0.3, 0.4, 0.5, 0.6, 0.7}},
      {"all negative", -18.75, -3, 4, {-15, -10, -5}},
      {"flat", 5, 5, 3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> ticks = NiceTicks(c.lo, c.hi, c.max_steps);
    ASSERT_EQ(ticks.size(), c.ticks.size());
    // The tolerance covers multiples of the step that differ from the decimal literals in their
    // last bits.
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.ticks[i], 1e-12) << i;
  }
}

TEST(PlotGeometry, TickTextShowsTheDecimalsOfItsStep) {
  struct Case {
    double value, step;
    const char* text;
  };
  // The number of decimals comes from the step, not the value: step 0.1 prints 0.30000000000000004
  // as "0.3", and step 0.005 gives three decimals. A tiny negative value shows as "0.0", without a
  // minus sign.
  const Case cases[] = {
      {2, 2, "2"},
      {-4, 2, "-4"},
      {1500, 500, "1500"},
      {0.30000000000000004, 0.1, "0.3"},
      {0.025, 0.005, "0.025"},
      {0.25, 0.25, "0.25"},
      {-1e-17, 0.5, "0.0"},
      {-0.5, 0.5, "-0.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(TickText(c.value, c.step), c.text) << c.value << " step " << c.step;
}

TEST(PlotGeometry, TimeAxisUnitFollowsTheFarthestPointFromTheTrigger) {
  struct Case {
    double first, last;
    TimeUnit unit;
  };
  // The unit follows the larger magnitude of first and last. For example, -0.5 .. 0.9 reaches 0.9
  // and reads in ms, while -3 .. 0.001 reaches 3 and stays in s; 0 .. 0 falls back to s.
  const Case cases[] = {
      {-0.002, 0.018, {"ms", 1e-3}}, {-1.5, 10, {"s", 1}}, {-0.5, 0.9, {"ms", 1e-3}}, {-2e-7, 1.8e-6, {"µs", 1e-6}},
      {-1e-8, 5e-8, {"ns", 1e-9}},   {0, 0, {"s", 1}},     {-3, 0.001, {"s", 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeAxisUnit(c.first, c.last), c.unit) << c.first << " .. " << c.last;
}

// The column a sample is drawn in must be the column whose extremes include it, or an
// edge would be drawn beside its marker.
TEST(PlotGeometry, ColumnOfASampleIsTheColumnMinMaxColumnsPutsItIn) {
  struct Case {
    std::int64_t samples;
    int columns;
  };
  const Case cases[] = {{10, 3}, {3, 2}, {7, 7}, {1000, 7}, {2001, 1000}, {1000003, 997}, {5, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.samples) + " samples on " + std::to_string(c.columns) + " columns");
    const SampleAxis axis(c.samples, c.columns);
    // Column x covers samples [x·n/c, max((x+1)·n/c, begin+1)), and a later column overwrites an
    // earlier one. For example, with 5 samples on 12 columns, columns 0, 1 and 2 all take sample
    // 0, so it belongs to column 2.
    std::vector<int> last_column_of(static_cast<std::size_t>(c.samples), -1);
    for (int x = 0; x < c.columns; ++x) {
      const std::int64_t begin = x * c.samples / c.columns;
      const std::int64_t end = std::max((x + 1) * c.samples / c.columns, begin + 1);
      for (std::int64_t k = begin; k < end; ++k) last_column_of[static_cast<std::size_t>(k)] = x;
    }
    for (std::int64_t k = 0; k < c.samples; ++k) {
      ASSERT_EQ(axis.ColumnOf(k), last_column_of[static_cast<std::size_t>(k)]) << "sample " << k;
    }
  }
}

TEST(PlotGeometry, WhereSamplesAndTimesAreDrawn) {
  struct Case {
    const char* name;
    std::int64_t samples;
    int columns;
    double position;  // samples from the first; whole numbers are samples
    double x;
  };
  // A short record gives each sample an equal share of the width: 4 samples on 100 columns make 25
  // each, so sample 0 lands at 12.5 and position 1.5 at 50. By columns, 100 samples share a
  // column, and a time goes to its nearest sample's column middle: 1000.6 lands at 10.5. A
  // position before the record is not clamped; it gets a negative x.
  const Case cases[] = {
      {"short record: first sample in the middle of its share", 4, 100, 0, 12.5},
      {"short record: last sample", 4, 100, 3, 87.5},
      {"short record: between two samples", 4, 100, 1.5, 50},
      {"by columns: a sample in the middle of its column", 10000, 100, 1000, 10.5},
      {"by columns: a time between samples goes to the nearest", 10000, 100, 1000.6, 10.5},
      {"by columns: the last sample", 10000, 100, 9999, 99.5},
      {"by columns: off the record", 10000, 100, -100, -0.995},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SampleAxis axis(c.samples, c.columns);
    EXPECT_DOUBLE_EQ(axis.XOfPosition(c.position), c.x);
    if (c.position == static_cast<std::int64_t>(c.position) && c.position >= 0) {
      EXPECT_DOUBLE_EQ(axis.XOfSample(static_cast<std::int64_t>(c.position)), c.x);
    }
  }
  // Drawing by columns starts above twice as many samples as columns: 2001 samples on 1000 columns
  // do, 2000 do not.
  EXPECT_TRUE(SampleAxis(2001, 1000).by_columns());
  EXPECT_FALSE(SampleAxis(2000, 1000).by_columns());
}

TEST(PlotGeometry, ValuesOntoTheRowsOfAStrip) {
  EXPECT_EQ(PaddedSpan(0, 10, 1), (ValueSpan{-0.5, 10.5}));
  EXPECT_EQ(PaddedSpan(-20, -10, 1), (ValueSpan{-20.5, -9.5}));
  EXPECT_EQ(PaddedSpan(3, 3, 0.5), (ValueSpan{2.5, 3.5}));  // a flat signal: one division each way
  EXPECT_EQ(PaddedSpan(3, 3, 0), (ValueSpan{2, 4}));        // without a division: one unit

  // The top of the span maps to row top and the bottom to top + height - 1, so {-1, 1} on 101 rows
  // from 10 puts 1 at row 10, -1 at row 110 and 0 at row 60.
  const ValueAxis axis({-1, 1}, 10, 101);
  EXPECT_DOUBLE_EQ(axis.YOf(1), 10);
  EXPECT_DOUBLE_EQ(axis.YOf(-1), 110);
  EXPECT_DOUBLE_EQ(axis.YOf(0), 60);
  // A flat span sends any value to the middle row: 5 of rows 0..10.
  EXPECT_DOUBLE_EQ(ValueAxis({2, 2}, 0, 11).YOf(7), 5);
}

TEST(PlotGeometry, StripsShareTheHeight) {
  struct Case {
    const char* name;
    int top, height, count, gap;
    std::vector<Band> bands;
  };
  // Each band is {top, height}. The height less the gaps is split evenly: (101 - 10) / 3 is 30,
  // with the remainder of 1 going to the first band. Without room, each strip keeps one row and
  // its gap, so the bands run past the given height.
  const Case cases[] = {
      {"even", 0, 100, 3, 5, {{0, 30}, {35, 30}, {70, 30}}},
      {"remainder to the first", 20, 101, 3, 5, {{20, 31}, {56, 30}, {91, 30}}},
      {"one strip", 7, 50, 1, 5, {{7, 50}}},
      {"too little room: one row each", 10, 5, 4, 2, {{10, 1}, {13, 1}, {16, 1}, {19, 1}}},
      {"none", 0, 100, 0, 5, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StripBands(c.top, c.height, c.count, c.gap), c.bands);
  }
}

}  // namespace
}  // namespace memmerge::ui
