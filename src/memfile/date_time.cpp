/*
 * Converts between the recorder's date and time texts, second counts from a fixed origin, and
 * calendar fields, and formats time stamps as text. Parsing trims a text, splits it into three
 * digit runs and checks their ranges. It then counts days through the epoch-based day functions
 * and shifts the count by the origin's own day count. ToCivil goes the other way by splitting a
 * stamp into days and seconds of the day, and every formatter starts from it.
 */
#include "memfile/date_time.h"

#include <array>
#include <cstdio>

namespace memmerge {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromEpoch(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March so that the leap day falls at the end of a year; January and
  // February belong to the year before.
  y -= m <= 2;
  // The division is floored for negative years, so each era is a full 400-year cycle.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Months are renumbered from March as 0 to February as 11, and (153 * mp + 2) / 5 gives the days
  // before month mp: mp 1 gives 31, mp 2 gives 61.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 Gregorian years; subtracting 719468 makes the epoch day
  // zero.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct YearMonthDay {
  std::int64_t year;
  unsigned month, day;
};

YearMonthDay DateFromEpochDays(std::int64_t z) {
  // The inverse: day 0 is shifted to the start of a March-based era, then eras, years, months and
  // days are taken off in turn.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // The leap days are taken out before dividing by 365, so the last day of a cycle, 146096, gives
  // year of era 399 and not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // Months 1 and 2 belong to the following calendar year in the March-based count.
  return {y + (m <= 2), m, d};
}

// Computed once at start-up; every time stamp is counted from this day.
const std::int64_t kOriginDaysFromEpoch = DaysFromEpoch(1899, 12, 30);

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(std::int64_t y, unsigned m) {
  static constexpr std::array<unsigned, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // DateTextToDays tests the month range first, so m is 1 to 12 whenever the table is indexed.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The text without the blanks and NULs around it.
std::string_view TrimBlanksAndNuls(std::string_view text) {
  // The view is given length 2 so that it holds a real NUL; a bare " \0" literal would end at the
  // blank.
  const auto first = text.find_first_not_of(std::string_view(" \0", 2));
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(std::string_view(" \0", 2));
  // An all-blank text has already returned empty, so here first is never past last.
  return text.substr(first, last - first + 1);
}

// Splits "a<sep>b<sep>c" into three runs of 1 to 4 digits; empty for anything else.
std::optional<std::array<std::string_view, 3>> SplitThreeNumbers(std::string_view text, char separator) {
  std::array<std::string_view, 3> parts;
  std::size_t start = 0;
  for (int k = 0; k < 3; ++k) {
    // The third run takes the rest of the text, so a third separator fails the digit test:
    // "1/2/3/4" is refused.
    const auto end = k < 2 ? text.find(separator, start) : text.size();
    if (end == std::string_view::npos) return std::nullopt;
    parts[k] = text.substr(start, end - start);
    if (parts[k].empty() || parts[k].size() > 4) return std::nullopt;
    for (char c : parts[k]) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    start = end + 1;
  }
  return parts;
}

int ToInt(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

std::optional<std::int64_t> DateTextToDays(std::string_view text) {
  text = TrimBlanksAndNuls(text);
  // The separator is '/' whenever any slash appears, so a text that mixes '/' and '-' fails the
  // digit test.
  const char separator = text.find('/') != std::string_view::npos ? '/' : '-';
  const auto parts = SplitThreeNumbers(text, separator);
  if (!parts) return std::nullopt;
  const auto [year_text, month_text, day_text] = *parts;
  if (year_text.size() != 2 && year_text.size() != 4) return std::nullopt;
  if (month_text.size() > 2 || day_text.size() > 2) return std::nullopt;

  int year = ToInt(year_text);
  // Only a 2-digit year is shifted; a 4-digit "0029" stays year 29.
  if (year_text.size() == 2) year += year < 30 ? 2000 : 1900;
  const int month = ToInt(month_text);
  const int day = ToInt(day_text);
  // Leap years count: day 29 of month 2 passes only when IsLeap holds.
  if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > DaysInMonth(year, month)) {
    return std::nullopt;
  }
  return DaysFromEpoch(year, month, day) - kOriginDaysFromEpoch;
}

std::optional<std::int64_t> TimeTextToSeconds(std::string_view text) {
  text = TrimBlanksAndNuls(text);
  const auto parts = SplitThreeNumbers(text, ':');
  if (!parts) return std::nullopt;
  for (auto part : *parts) {
    // SplitThreeNumbers allows runs of up to 4 digits, so the 2-digit limit on times is applied
    // here.
    if (part.size() > 2) return std::nullopt;
  }
  const int hour = ToInt((*parts)[0]);
  const int minute = ToInt((*parts)[1]);
  const int second = ToInt((*parts)[2]);
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return hour * 3600 + minute * 60 + second;
}

std::optional<TimeStamp> DateTimeFromTexts(std::string_view date_text, std::string_view time_text) {
  const auto days = DateTextToDays(date_text);
  const auto seconds = TimeTextToSeconds(time_text);
  if (!days || !seconds) return std::nullopt;
  return *days * kSecondsPerDay + *seconds;
}

TimeStamp FromCivil(int year, int month, int day, int hour, int minute, int second) {
  return (DaysFromEpoch(year, month, day) - kOriginDaysFromEpoch) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

CivilDateTime ToCivil(TimeStamp stamp) {
  // Integer division truncates toward zero, so a negative stamp is corrected below: -1 gives days
  // 0 and seconds -1, which become day -1 and second 86,399.
  std::int64_t days = stamp / kSecondsPerDay;
  std::int64_t seconds = stamp % kSecondsPerDay;
  if (seconds < 0) {
    seconds += kSecondsPerDay;
    --days;
  }
  const std::int64_t epoch_days = days + kOriginDaysFromEpoch;
  const auto ymd = DateFromEpochDays(epoch_days);
  // 1970-01-01 was a Thursday (4).
  const auto weekday = static_cast<int>(((epoch_days % 7) + 7 + 4) % 7);
  return CivilDateTime{static_cast<int>(ymd.year),
                       static_cast<int>(ymd.month),
                       static_cast<int>(ymd.day),
                       static_cast<int>(seconds / 3600),
                       static_cast<int>(seconds / 60 % 60),
                       static_cast<int>(seconds % 60),
                       weekday};
}

std::string FormatShortDateJapanese(TimeStamp stamp) {
  static constexpr std::array<const char*, 7> kWeekdays = {"日", "月", "火", "水", "木", "金", "土"};
  const auto c = ToCivil(stamp);
  char buffer[32];
  // The year is cut to its last two digits and kept non-negative: 2012 prints "12", and a negative
  // year still prints 00 to 99.
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d(", ((c.year % 100) + 100) % 100, c.month, c.day);
  // Index 0 is Sunday, the same numbering ToCivil gives.
  return std::string(buffer) + kWeekdays[c.weekday] + ")";
}

std::string FormatTimeOfDay(TimeStamp stamp) {
  const auto c = ToCivil(stamp);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", c.hour, c.minute, c.second);
  return buffer;
}

std::string FormatGeneralDateTime(TimeStamp stamp) {
  const auto c = ToCivil(stamp);
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                c.second);
  return buffer;
}

std::string FormatIsoDateTime(TimeStamp stamp) {
  const auto c = ToCivil(stamp);
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                c.second);
  return buffer;
}

}  // namespace memmerge
