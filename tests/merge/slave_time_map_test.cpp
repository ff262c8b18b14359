#include "merge/slave_time_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace memmerge {
namespace {

TEST(SlaveTimeMap, SampleScaleFactorByWordFormats) {
  EXPECT_EQ(SampleScaleFactorFor(WordFormat::Offset8192, WordFormat::Signed16), 4.0f);
  EXPECT_EQ(SampleScaleFactorFor(WordFormat::Signed16, WordFormat::Offset8192), 0.25f);
  EXPECT_EQ(SampleScaleFactorFor(WordFormat::Signed16, WordFormat::Signed16), 1.0f);
  EXPECT_EQ(SampleScaleFactorFor(WordFormat::Offset8192, WordFormat::Offset8192), 1.0f);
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

TEST(SlaveTimeMap, FillGivesEveryEntryAsItsIndexDoes) {
  // The merge takes a chunk's positions at once, two at a time: bit for bit the entries.
  struct Case {
    const char* name;
    float slave_rate, master_rate;
    std::int32_t slave_pretrigger, master_pretrigger;
    std::int64_t first, count;
  };
  const Case cases[] = {
      {"from entry 0, slave at twice the rate", 20000.0f, 10000.0f, 1000, 250, 0, 2501},
      {"a chunk further on, odd start and length", 50.0f, 100.0f, 20, 10, 12345, 777},
      {"thirds", 1.0f, 3.0f, 0, 0, 1, 10},
      {"negative rate: positions run backwards", -1000.0f, 1000.0f, 5, 7, 0, 100},
      {"whole samples only from 2^24", 1.0f, 1.0f, 16777216, 0, 16777000, 500},
      {"up to entry 2^31 - 1", 100.0f, 99.0f, 0, 3, 2147483000, 647},
      {"one entry", 3.0f, 7.0f, 1, 2, 0, 1},
      {"none", 3.0f, 7.0f, 1, 2, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SlavePositionMap map(c.slave_rate, c.master_rate, c.slave_pretrigger, c.master_pretrigger);
    std::vector<float> filled(static_cast<std::size_t>(c.count) + 1, -1.0f);
    map.Fill(c.first, c.count, filled.data());
    for (std::int64_t r = 0; r < c.count; ++r) {
      const float entry = map[c.first + r];
      ASSERT_EQ(std::memcmp(&filled[static_cast<std::size_t>(r)], &entry, sizeof entry), 0)
          << "entry " << c.first + r << ": " << filled[static_cast<std::size_t>(r)] << " against " << entry;
    }
    EXPECT_EQ(filled.back(), -1.0f);  // nothing beyond count
  }
}

}  // namespace
}  // namespace memmerge
