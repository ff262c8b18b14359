#include "ui/preview_model.h"

#include <gtest/gtest.h>

#include <functional>

#include "export/window_measure.h"
#include "memfile/mem_writer.h"
#include "support/temp_dir.h"

namespace memmerge::ui {
namespace {

using memmerge::testing::TempDir;

// 1000 samples at 100 kHz (10 µs apart) with 10 % pre-trigger, so sample 100 is the
// trigger; channel c holds (k mod 50) x 16 x (c + 1) counts of 1V/1600 counts.
struct Fixture {
  TempDir dir;
  std::filesystem::path path = dir / "w.mem";
  Waveform waveform;
  explicit Fixture(std::int64_t samples = 1000, int channels = 3) {
    RecordingSpec spec;
    spec.samples = samples;
    spec.record_length_div = std::to_string(samples / 100);
    spec.channels.clear();
    for (int c = 0; c < channels; ++c) spec.channels.push_back({.slot = c, .range = "1V"});
    spec.value = [](std::int64_t k, int c) { return static_cast<int>((k % 50) * 16 * (c + 1)); };
    EXPECT_TRUE(WriteRecording(path, spec));
    auto loaded = LoadWaveform(path);
    EXPECT_TRUE(loaded);
    waveform = std::move(*loaded);
  }
};

TEST(PreviewModel, ZoomAndPanKeepTheWindowInsideTheRecord) {
  struct Case {
    const char* name;
    std::function<void(PreviewModel&)> act;
    std::int64_t first, count;
  };
  const Case cases[] = {
      {"whole record at first", [](PreviewModel&) {}, 0, 1000},
      {"wheel in at the middle", [](PreviewModel& m) { m.ZoomAt(2, 50); }, 250, 500},
      {"wheel in at the left edge keeps the start", [](PreviewModel& m) { m.ZoomAt(4, 0); }, 0, 250},
      {"the time under the pointer stays", [](PreviewModel& m) { m.ZoomAt(2, 80); }, 400, 500},
      {"zoom out past the record shows it all", [](PreviewModel& m) { m.ZoomAt(2, 50), m.ZoomAt(0.1, 10); }, 0, 1000},
      {"a notch of the wheel zooms in by 1.25", [](PreviewModel& m) { m.Wheel(120, 50); }, 100, 800},
      {"a notch towards the user zooms out", [](PreviewModel& m) { m.ZoomAt(2, 50), m.Wheel(-120, 50); }, 188, 625},
      {"a zoom stops at 4 samples", [](PreviewModel& m) { m.ZoomAt(1e9, 50); }, 498, 4},
      {"columns 10 to 19", [](PreviewModel& m) { m.ZoomToColumns(19, 10); }, 100, 100},
      {"pan stops at the end", [](PreviewModel& m) { m.ZoomAt(2, 50), m.PanColumns(1000); }, 500, 500},
      {"right arrow: a tenth of the width", [](PreviewModel& m) { m.ZoomAt(2, 50), m.Key(PreviewKey::Right); }, 300,
       500},
      {"left arrow at the start stays", [](PreviewModel& m) { m.ZoomAt(4, 0), m.Key(PreviewKey::Left); }, 0, 250},
      {"Home", [](PreviewModel& m) { m.ZoomToColumns(3, 4), m.Key(PreviewKey::Home); }, 0, 1000},
      {"+ then -", [](PreviewModel& m) { m.Key(PreviewKey::ZoomIn), m.Key(PreviewKey::ZoomOut); }, 0, 1000},
      {"a drag pans by the columns moved",
       [](PreviewModel& m) { m.ZoomAt(2, 50), m.Press(60, PressKind::Plain), m.Move(40), m.Release(40); }, 350, 500},
      {"a right drag zooms into what it covers",
       [](PreviewModel& m) { m.Press(20, PressKind::Select), m.Move(30), m.Release(30); }, 200, 110},
      {"a right click zooms nothing", [](PreviewModel& m) { m.Press(20, PressKind::Select), m.Release(21); }, 0, 1000},
  };
  Fixture fixture;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewModel model(fixture.waveform);
    model.SetPlotWidth(100);
    c.act(model);
    EXPECT_EQ(model.first(), c.first);
    EXPECT_EQ(model.count(), c.count);
    EXPECT_FALSE(model.cursor_a()) << "no gesture here sets a cursor";
  }
}

TEST(PreviewModel, ClicksAndDragsPlaceTheCursors) {
  Fixture fixture;
  PreviewModel model(fixture.waveform);
  model.SetPlotWidth(100);
  // Column x's middle (x + 0.5) lies over sample 10x + 4.5 of the whole record: its
  // time is (10x + 4.5 - 100) x 10 µs.
  const auto time_at = [](double x) { return (10 * x - 0.5 - 100) * 1e-5; };
  const auto click = [&](double x, PressKind kind = PressKind::Plain) {
    model.Press(x, kind);
    model.Release(x);
  };
  click(20.5);
  ASSERT_TRUE(model.cursor_a());
  EXPECT_DOUBLE_EQ(*model.cursor_a(), time_at(20.5));
  EXPECT_FALSE(model.cursor_b());
  click(70.5);
  ASSERT_TRUE(model.cursor_b());
  EXPECT_DOUBLE_EQ(*model.cursor_b(), time_at(70.5));
  // A third click moves the nearer cursor; Shift+click always B.
  click(60.5);
  EXPECT_DOUBLE_EQ(*model.cursor_b(), time_at(60.5));
  EXPECT_DOUBLE_EQ(*model.cursor_a(), time_at(20.5));
  click(90.5, PressKind::Second);
  EXPECT_DOUBLE_EQ(*model.cursor_b(), time_at(90.5));
  // A drag that starts on cursor A moves it, and the window stays.
  model.Press(21.5, PressKind::Plain);
  model.Move(40.5);
  model.Release(45.5);
  EXPECT_DOUBLE_EQ(*model.cursor_a(), time_at(45.5));
  EXPECT_EQ(model.first(), 0);
  // Dragged past the record's end, a cursor stays on its last sample.
  model.Press(90.5, PressKind::Plain);
  model.Release(500);
  EXPECT_DOUBLE_EQ(*model.cursor_b(), fixture.waveform.TimeOf(999));
  // Zoomed to a sample a column, a cursor keeps its time and is drawn where that time
  // now lies: A, half way between samples 454 and 455, on the border of their columns.
  model.ZoomToColumns(40, 49);
  EXPECT_NEAR(model.ColumnOfTime(*model.cursor_a()), 55, 1e-9);
  EXPECT_TRUE(model.Key(PreviewKey::Escape));
  EXPECT_FALSE(model.cursor_a());
  EXPECT_FALSE(model.cursor_b());
  EXPECT_FALSE(model.Key(PreviewKey::Escape));
}

TEST(PreviewModel, ValuesAtACursorAreThoseOfTheNearestSample) {
  Fixture fixture;
  PreviewModel model(fixture.waveform);
  struct Case {
    const char* name;
    double position;  // in samples from the first
    std::int64_t nearest;
  };
  const Case cases[] = {
      {"on a sample", 130, 130},      {"just before the middle", 130.49, 130},
      {"just after it", 130.51, 131}, {"before the record", -7, 0},
      {"after it", 5000, 999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double seconds = (c.position - 100) * 1e-5;
    EXPECT_EQ(model.NearestSample(seconds), c.nearest);
    model.SetCursors(seconds, std::nullopt);
    const CursorReadout readout = model.Readout();
    ASSERT_EQ(readout.channels.size(), 3u);
    EXPECT_DOUBLE_EQ(*readout.channels[2].at_a, fixture.waveform.Physical(c.nearest, 2));
    EXPECT_FALSE(readout.channels[2].at_b);
    EXPECT_FALSE(readout.delta_t);
  }
}

// The readout between the cursors is the command line's measure of the same window,
// to the bit: both are WindowMeasure over the samples SamplesWithin picks.
TEST(PreviewModel, ReadoutAgreesWithTheCommandLinesMeasure) {
  Fixture fixture;
  PreviewModel model(fixture.waveform);
  struct Case {
    const char* name;
    double a, b;
  };
  const Case cases[] = {
      {"A before B", -3.3e-4, 2.71e-3},
      {"B before A", 6.05e-3, 1e-5},
      {"on sample times", 0, 1e-4},
      {"the whole record", -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model.SetCursors(c.a, c.b);
    const CursorReadout readout = model.Readout();
    const auto measured = MeasureRecording({fixture.path, {}, std::min(c.a, c.b), std::max(c.a, c.b)});
    ASSERT_TRUE(measured);
    ASSERT_EQ(readout.channels.size(), measured->measures.size());
    for (std::size_t j = 0; j < readout.channels.size(); ++j) {
      const ChannelMeasure& mine = *readout.channels[j].between;
      const ChannelMeasure& theirs = measured->measures[j];
      EXPECT_EQ(mine.samples, theirs.samples);
      EXPECT_EQ(mine.min, theirs.min);
      EXPECT_EQ(mine.max, theirs.max);
      EXPECT_EQ(mine.mean, theirs.mean);
      EXPECT_EQ(mine.rms, theirs.rms);
      EXPECT_EQ(mine.t_min, theirs.t_min);
      EXPECT_EQ(mine.t_max, theirs.t_max);
    }
    EXPECT_DOUBLE_EQ(*readout.delta_t, *model.cursor_b() - *model.cursor_a());
  }
}

TEST(PreviewModel, ReadoutLinesInTheWindowsWords) {
  Fixture fixture;
  PreviewModel model(fixture.waveform);
  EXPECT_TRUE(model.ReadoutLines().empty());
  // Samples 200 and 410: values (200 mod 50) x 16 = 0 and 10 x 16 counts of 1/1600 V.
  model.SetCursors(1e-3, 3.1e-3);
  const std::vector<Message> lines = model.ReadoutLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(Japanese(lines[0]), "A 1 ms   B 3.1 ms   Δt 2.1 ms   1/Δt 476.19 Hz");
  EXPECT_EQ(Japanese(lines[1]),
            "ch1   A点 0 V   B点 0.1 V   Δy 0.1 V   最小 0 V   最大 0.49 V   p-p 0.49 V   平均 0.23483 V   実効値 "
            "0.27716 V");
  model.SetCursors(2.4e-5, 2.6e-5);
  EXPECT_EQ(Japanese(model.ReadoutLines()[1]),
            "ch1   A点 0.02 V   B点 0.03 V   Δy 0.01 V   A-B 間にサンプルがありません");
  EXPECT_EQ(English(model.ReadoutLines()[0]), "A 24 µs   B 26 µs   Δt 2 µs   1/Δt 500 kHz");
}

TEST(PreviewModel, TheVisibleColumnsAreTheExtremesOfTheirSamples) {
  Fixture fixture(70000, 2);
  PreviewModel model(fixture.waveform);
  model.SetPlotWidth(333);
  for (const auto& [first, count] : {std::pair{0, 70000}, std::pair{1234, 30001}, std::pair{5003, 700}}) {
    SCOPED_TRACE(count);
    model.ShowSamples(first, count);
    EXPECT_EQ(model.VisibleColumns(), MinMaxColumnsOfAllChannels(fixture.waveform, model.first(), model.count(), 333));
    EXPECT_TRUE(model.Visible().axis.by_columns());
  }
  // The columns are kept between paints: a narrower plot reduces the same window anew.
  model.SetPlotWidth(200);
  EXPECT_EQ(model.VisibleColumns(), MinMaxColumnsOfAllChannels(fixture.waveform, model.first(), model.count(), 200));
  // Zoomed in far, every sample is drawn, with a dot where it spans pixels.
  model.ShowSamples(5000, 100);
  EXPECT_TRUE(model.VisibleColumns().empty());
  EXPECT_FALSE(model.Visible().dots);
  model.ShowSamples(5000, 20);
  EXPECT_TRUE(model.Visible().dots);
}

TEST(PreviewModel, AnOverlaidPairSharesAStripAndItsScale) {
  Fixture fixture;
  PreviewModel model(fixture.waveform);
  using Strips = std::vector<std::vector<int>>;
  EXPECT_EQ(model.Strips(), (Strips{{0}, {1}, {2}}));
  model.SetOverlay(std::pair{2, 0});
  EXPECT_EQ(model.Strips(), (Strips{{1}, {2, 0}}));
  // Channel 2 reaches 49 x 48 counts, channel 0 49 x 16.
  EXPECT_DOUBLE_EQ(model.StripExtremes({2, 0}).second, 49 * 48 / 1600.0);
  EXPECT_DOUBLE_EQ(model.StripExtremes({1}).second, 49 * 32 / 1600.0);
  model.SetCommonScale(true);
  EXPECT_DOUBLE_EQ(model.StripExtremes({1}).second, 49 * 48 / 1600.0);
  for (const auto& bad : {std::pair{1, 1}, std::pair{0, 3}, std::pair{-1, 0}}) {
    model.SetOverlay(bad);
    EXPECT_EQ(model.Strips(), (Strips{{0}, {1}, {2}}));
  }
}

// Channels of other units on one axis: a pair overlaid, or every strip on a common
// scale, reads in the unit of the strip's first channel.
TEST(PreviewModel, AnAxisReadsOtherChannelsInItsOwnUnit) {
  TempDir dir;
  RecordingSpec spec;
  spec.samples = 1000;
  spec.record_length_div = "10";
  spec.channels = {{.slot = 0, .range = "1V"}, {.slot = 1, .range = "500mV"}, {.slot = 2, .range = "10A"}};
  // At most 49 x 16 counts in volts (0.49 V), 49 x 64 in millivolts (980 mV, 0.98 V),
  // 49 x 48 in amperes (14.7 A), at 1600 counts a division.
  spec.value = [](std::int64_t k, int c) { return static_cast<int>((k % 50) * (c == 0 ? 16 : c == 1 ? 64 : 48)); };
  ASSERT_TRUE(WriteRecording(dir / "units.mem", spec));
  auto waveform = LoadWaveform(dir / "units.mem");
  ASSERT_TRUE(waveform);
  ASSERT_EQ(waveform->scale.channels[2].unit, "A");
  PreviewModel model(*waveform);

  struct Case {
    const char* name;
    std::vector<int> strip;
    bool common;
    double high;
  };
  const Case cases[] = {
      {"millivolts over volts", {0, 1}, false, 0.98},
      {"volts over millivolts", {1, 0}, false, 980},
      {"a common scale in volts, the amperes kept out", {0}, true, 0.98},
      {"a common scale in millivolts", {1}, true, 980},
      {"volts keep out of an amperes axis", {2}, true, 14.7},
      {"an overlaid pair of other quantities: each its own", {0, 2}, false, 14.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model.SetCommonScale(c.common);
    EXPECT_NEAR(model.StripExtremes(c.strip).second, c.high, 1e-9 * c.high);
  }
  EXPECT_DOUBLE_EQ(model.PerCountOnAxis(1, {0, 1}), 500.0 / 1600 / 1000);
  EXPECT_DOUBLE_EQ(model.PerCountOnAxis(0, {1, 0}), 1.0 / 1600 * 1000);
  EXPECT_DOUBLE_EQ(model.PerCountOnAxis(2, {0, 2}), 10.0 / 1600);
}

TEST(PreviewModel, WhatAnExportOfWhatIsSeenTakes) {
  Fixture fixture;
  PreviewModel model(fixture.waveform);
  model.SetPlotWidth(100);
  EXPECT_FALSE(model.ExportSeconds(ExportScope::Whole));
  model.ShowSamples(300, 200);
  const auto seen = model.ExportSeconds(ExportScope::Visible);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->first, fixture.waveform.TimeOf(300));
  EXPECT_EQ(seen->second, fixture.waveform.TimeOf(499));
  // Without both cursors, what is shown: never more than was asked.
  model.SetCursors(1e-3, std::nullopt);
  EXPECT_EQ(model.ExportSeconds(ExportScope::Cursors), seen);
  model.SetCursors(2e-3, -5e-4);
  EXPECT_EQ(model.ExportSeconds(ExportScope::Cursors), (std::pair{-5e-4, 2e-3}));
}

}  // namespace
}  // namespace memmerge::ui
