#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace memmerge {

/// The leading decimal number of a text; never fails. Blanks, tabs and line feeds are
/// skipped wherever they stand; then an optional sign, digits with at most one decimal
/// point and an optional exponent (E or D, optional sign, digits) are taken. The first
/// other character ends the number; a text without a leading number gives 0.
/// "500mV" -> 500, "  18" -> 18, "--" -> 0, "1 2" -> 12, "2D2" -> 200.
double LenientNumberParse(std::string_view text);

/// The whole text, apart from leading and trailing blanks, must be one decimal number
/// (optional sign, digits with at most one point, optional exponent); empty otherwise.
std::optional<double> StrictNumberParse(std::string_view text);

/// Shortest text of the value rounded to 15 significant digits, as C's "%.15G" writes
/// it in the C locale, whatever the process locale: "100", "-2.5", "1.5E+20".
std::string NumberText(double value);

/// The same with 7 significant digits for a single-precision value:
/// 12345678 -> "1.234568E+07", 0.0003 -> "0.0003", 0.00003 -> "3E-05".
std::string NumberText(float value);

/// The value that NumberText(value) reads back as: value rounded to 15 significant
/// digits (7 for a float). A value that travels as a panel text is exactly this
/// precise, so whatever must agree with the panel computes with it. Non-finite values
/// pass through.
double AsShown(double value);
double AsShown(float value);

}  // namespace memmerge
