/*
 * Tests the parsing of recorder date and time texts into days and seconds counted from 1899-12-30,
 * the 64-bit timestamps built from them, and the date formats shown on the panel and in the
 * catalogue.
 */
#include "memfile/date_time.h"

#include <gtest/gtest.h>

#include <string>

namespace memmerge {
namespace {

TEST(DateTime, ConvertsTheRecordersDateForms) {
  // A day count is the seconds from the origin divided by kSecondsPerDay.
  const std::int64_t day_2012_10_06 = FromCivil(2012, 10, 6) / kSecondsPerDay;
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::int64_t> days;
  };
  // Two-digit years 00 to 29 are taken as 20xx and 30 to 99 as 19xx; trailing NULs and surrounding
  // blanks are accepted, but text after a NUL, mixed separators or a three-digit part are not.
  const Case cases[] = {
      {"two-digit year, dashes", "12-10-06", day_2012_10_06},
      {"two-digit year, slashes", "12/10/06", day_2012_10_06},
      {"four-digit year", "2012/10/06", day_2012_10_06},
      {"one-digit month and day", "2012-10-6", day_2012_10_06},
      {"NULs after", std::string("12-10-06\0\0\0\0", 12), day_2012_10_06},
      {"blanks around", "  12-10-06  ", day_2012_10_06},
      {"year 29 is 2029", "29-01-01", FromCivil(2029, 1, 1) / kSecondsPerDay},
      {"year 30 is 1930", "30-01-01", FromCivil(1930, 1, 1) / kSecondsPerDay},
      {"origin", "1899/12/30", 0},
      {"leap day", "2012-02-29", FromCivil(2012, 2, 29) / kSecondsPerDay},
      {"impossible day", "2012-02-30", std::nullopt},
      {"not a leap year", "2011-02-29", std::nullopt},
      {"month 13", "2012-13-01", std::nullopt},
      {"day 0", "2012-10-00", std::nullopt},
      {"mixed separators", "2012/10-06", std::nullopt},
      {"three-digit year", "012-10-06", std::nullopt},
      {"three-digit month", "2012-010-06", std::nullopt},
      {"two parts", "2012-10", std::nullopt},
      {"letters", "12-OCT-06", std::nullopt},
      {"garbage after a NUL", std::string("12-10-06\0x", 10), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DateTextToDays(c.text), c.days);
  }
}

TEST(DateTime, ConvertsTimesOfDay) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::int64_t> seconds;
  };
  const Case cases[] = {
      {"two digits each", "10:00:05", 36005},
      {"one digit each", "1:2:3", 3723},
      {"NULs after", std::string("23:59:59\0\0\0\0", 12), 86399},
      {"midnight", "00:00:00", 0},
      {"hour 24", "24:00:00", std::nullopt},
      {"minute 60", "10:60:00", std::nullopt},
      {"three-digit part", "10:000:00", std::nullopt},
      {"no seconds", "10:00", std::nullopt},
      {"dot separators", "10.00.00", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TimeTextToSeconds(c.text), c.seconds);
  }
}

TEST(DateTime, CountsSecondsFromTheOriginInSixtyFourBits) {
  EXPECT_EQ(FromCivil(1899, 12, 30), 0);
  // One day and one second after the origin: 86,400 + 1.
  EXPECT_EQ(FromCivil(1899, 12, 31, 0, 0, 1), 86401);
  const auto stamp = DateTimeFromTexts("2012/10/06", "10:00:05");
  ASSERT_TRUE(stamp.has_value());
  EXPECT_EQ(*stamp, FromCivil(2012, 10, 6, 10, 0, 5));
  // The 2012 timestamp exceeds the largest signed 32-bit value, so it must be held in 64 bits.
  EXPECT_GT(*stamp, std::int64_t{3'000'000'000});
  EXPECT_FALSE(DateTimeFromTexts("2012/10/06", "25:00:00").has_value());
}

TEST(DateTime, FormatsPanelAndCatalogueTexts) {
  const TimeStamp stamp = FromCivil(2012, 10, 6, 9, 5, 7);
  EXPECT_EQ(FormatShortDateJapanese(stamp), "12/10/06(土)");
  EXPECT_EQ(FormatTimeOfDay(stamp), "09:05:07");
  EXPECT_EQ(FormatGeneralDateTime(stamp), "2012/10/06 09:05:07");
  EXPECT_EQ(FormatGeneralDateTime(0), "1899/12/30 00:00:00");
  // Index 0 is Sunday, matching the first day of the loop below.
  const char* const weekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
  for (int d = 0; d < 7; ++d) {
    // 2012-10-07 was a Sunday.
    EXPECT_EQ(FormatShortDateJapanese(FromCivil(2012, 10, 7 + d)),
              std::string("12/10/") + (d + 7 < 10 ? "0" : "") + std::to_string(7 + d) + "(" + weekdays[d] + ")");
  }
  // Years from 2000 are shown by their last two digits.
  EXPECT_EQ(FormatShortDateJapanese(FromCivil(2000, 1, 1)), "00/01/01(土)");
}

}  // namespace
}  // namespace memmerge
