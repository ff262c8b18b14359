#include "merge/pair_values.h"

#include <gtest/gtest.h>

#include "merge/slave_time_map.h"

namespace memmerge {
namespace {

TEST(PairValues, SampleScaleFactorByLayouts) {
  EXPECT_EQ(SampleScaleFactorFor(80, 41), 4.0f);
  EXPECT_EQ(SampleScaleFactorFor(41, 80), 0.25f);
  EXPECT_EQ(SampleScaleFactorFor(41, 41), 1.0f);
  EXPECT_EQ(SampleScaleFactorFor(80, 80), 1.0f);
}

TEST(PairValues, PretriggerSamplesFromThePanelTexts) {
  struct Case {
    const char* name;
    std::string record_length, samples_per_div, percent;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"25 div x 100 x 10 %", "25", "100", "10", 250},
      {"product 2.5 rounds to 2", "1", "25", "10", 2},
      {"product 3.5 rounds to 4", "1", "35", "10", 4},
      {"no pre-trigger", "25", "100", "0", 0},
      {"empty texts read as 0", "", "100", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SideInfo info;
    info.RecordLengthDiv = c.record_length;
    info.SamplesPerDiv = c.samples_per_div;
    info.PretriggerPercent = c.percent;
    const auto samples = PretriggerSamplesOf(info, "A.MEM");
    ASSERT_TRUE(samples) << EnglishText(samples.error());
    EXPECT_EQ(*samples, c.expected);
  }
  SideInfo empty;
  const auto failed = PretriggerSamplesOf(empty, "A.MEM");
  ASSERT_FALSE(failed);
  EXPECT_EQ(EnglishText(failed.error()), "A.MEM: samples per division \"\" is not a number");
}

TEST(PairValues, RecordSpan) {
  SideInfo info;
  info.SamplesPerDiv = "100";
  info.RecordLengthDiv = "25";
  EXPECT_EQ(*RecordSpanOf(info, "A"), 2500);
  info.RecordLengthDiv = "1E20";
  EXPECT_FALSE(RecordSpanOf(info, "A"));
}

TEST(SlaveTimeMap, LinesUpTheTriggerPoints) {
  // Master 10,000 samples/s with 250 before the trigger, slave 20,000 with 1,000.
  const auto map = BuildSlavePositionMap(20000.0f, 10000.0f, 1000, 250, 2501);
  EXPECT_EQ(map[0], 500.0f);
  EXPECT_EQ(map[1], 502.0f);
  EXPECT_EQ(map[250], 1000.0f);  // master trigger point on the slave's
  EXPECT_EQ(map[2500], 5500.0f);
  // Equal rates, slave 10 samples later: entry k = k + 10.
  const auto shifted = BuildSlavePositionMap(100000.0f, 100000.0f, 260, 250, 5);
  EXPECT_EQ(shifted, (std::vector<float>{10, 11, 12, 13, 14}));
}

TEST(SlaveTimeMap, PositionsAreSinglePrecision) {
  // From 2^24 on a single holds whole numbers only: 16777217 is stored as 16777216.
  const auto map = BuildSlavePositionMap(1.0f, 1.0f, 16777216, 0, 2);
  EXPECT_EQ(map[1], 16777216.0f);
  // A third of a sample rounds to the nearest single, not the nearest double.
  const auto thirds = BuildSlavePositionMap(1.0f, 3.0f, 0, 0, 2);
  EXPECT_EQ(thirds[1], static_cast<float>(1.0 / 3.0));
}

}  // namespace
}  // namespace memmerge
