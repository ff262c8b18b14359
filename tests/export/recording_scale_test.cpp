/*
 * Checks that RangeUnit takes the unit as the letters after the number, past any sign, decimal
 * point or space, and gives an empty unit for a bare number.
 */
#include "export/recording_scale.h"

#include <gtest/gtest.h>

#include "export_fixture.h"
#include "support/temp_dir.h"

namespace memmerge::testing {
namespace {

TEST(RecordingScale, RangeUnit) {
  const struct {
    const char* text;
    const char* unit;
  } cases[] = {{"500mV", "mV"}, {"1.25V", "V"}, {"20 A", "A"}, {"3.9062", ""}, {"-5V", "V"}, {"+2kPa", "kPa"}};
  for (const auto& c : cases) EXPECT_EQ(RangeUnit(c.text), c.unit) << c.text;
}

}  // namespace
}  // namespace memmerge::testing
