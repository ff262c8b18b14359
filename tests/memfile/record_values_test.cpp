/*
 * Tests PretriggerSamplesOf and RecordSpanOf. They derive sample counts from the record length,
 * samples per division and pre-trigger percent of a RecordingHeader. Each returns a Result holding
 * the count, or an error whose text starts with the file name passed in.
 */
#include "memfile/record_values.h"

#include <gtest/gtest.h>

namespace memmerge {
namespace {

RecordingHeader Header(double record_length, double samples_per_div, double percent) {
  RecordingHeader header;
  header.RecordLengthDiv = record_length;
  header.SamplesPerDiv = samples_per_div;
  header.PretriggerPercent = percent;
  return header;
}

// Pre-trigger samples are record length × samples per division × percent / 100, rounded half to
// even. For example, 25 × 100 × 10 % = 250, 1 × 25 × 10 % = 2.5 → 2 and 1 × 35 × 10 % = 3.5 → 4.
TEST(RecordValues, PretriggerSamplesFromTheValuesAsThePanelShowsThem) {
  struct Case {
    const char* name;
    double record_length, samples_per_div, percent;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"25 div x 100 x 10 %", 25, 100, 10, 250},
      {"product 2.5 rounds to 2", 1, 25, 10, 2},
      {"product 3.5 rounds to 4", 1, 35, 10, 4},
      {"no pre-trigger", 25, 100, 0, 0},
      // The panel shows 1.0000000000000002 as "1": the product is 2.5, not 2.5000000000000004,
      // and rounds to 2, not 3.
      {"a record length beyond 15 digits counts as shown", 1.0000000000000002, 25, 10, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto samples = PretriggerSamplesOf(Header(c.record_length, c.samples_per_div, c.percent), "A.MEM");
    ASSERT_TRUE(samples) << EnglishText(samples.error());
    EXPECT_EQ(*samples, c.expected);
  }
  // 1e20 × 100 × 50 % = 5e21, which exceeds int32. The error writes that count with NumberText as
  // "5E+21".
  const auto failed = PretriggerSamplesOf(Header(1e20, 100, 50), "A.MEM");
  ASSERT_FALSE(failed);
  EXPECT_EQ(EnglishText(failed.error()), "A.MEM: pre-trigger of 5E+21 samples does not fit 32 bits");
}

TEST(RecordValues, RecordSpan) {
  // The span is record length × samples per division: 25 × 100 = 2500. With 1e20 divisions the
  // span does not fit, and the Result is an error.
  EXPECT_EQ(*RecordSpanOf(Header(25, 100, 0), "A"), 2500);
  EXPECT_FALSE(RecordSpanOf(Header(1e20, 100, 0), "A"));
}

}  // namespace
}  // namespace memmerge
