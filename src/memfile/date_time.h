#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace memmerge {

/// A calendar date-time to the second, as whole seconds from 1899-12-30 00:00:00.
/// The zero time stamp is that origin. 64 bits hold the difference between the
/// origin and any present-day time stamp.
using TimeStamp = std::int64_t;

inline constexpr std::int64_t kSecondsPerDay = 86'400;

/// Days of a date text from the origin. Accepts year, month and day separated by '/'
/// or '-' (the same separator twice) with a 2- or 4-digit year (00-29 are 2000-2029,
/// 30-99 are 1930-1999) and 1- or 2-digit month and day, blanks and NULs around it.
/// Empty for anything else, an impossible date such as 2012-02-30 included.
std::optional<std::int64_t> DateTextToDays(std::string_view text);

/// Seconds since midnight of a time text h:m:s (1 or 2 digits each, 0-23, 0-59,
/// 0-59), blanks and NULs around it. Empty for anything else.
std::optional<std::int64_t> TimeTextToSeconds(std::string_view text);

/// The time stamp of a date text plus a time text; empty when either fails.
std::optional<TimeStamp> DateTimeFromTexts(std::string_view date_text, std::string_view time_text);

struct CivilDateTime {
  int year, month, day, hour, minute, second;
  int weekday;  // 0 Sunday .. 6 Saturday
};
CivilDateTime ToCivil(TimeStamp stamp);
TimeStamp FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

/// "yy/mm/dd(aaa)" with the one-character Japanese weekday: "12/10/06(土)".
std::string FormatShortDateJapanese(TimeStamp stamp);
/// "hh:mm:ss".
std::string FormatTimeOfDay(TimeStamp stamp);
/// "yyyy/mm/dd hh:mm:ss".
std::string FormatGeneralDateTime(TimeStamp stamp);
/// "yyyy-mm-ddThh:mm:ss", ISO 8601 without a zone: the recorder's clock knows none.
std::string FormatIsoDateTime(TimeStamp stamp);

}  // namespace memmerge
