#include "memfile/number_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace memmerge {
namespace {

bool IsSkippedInLenient(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsExponentMark(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// A number split into its parts, so both parses share one conversion.
struct NumberParts {
  bool negative = false;
  std::string mantissa;  // digits with at most one '.'
  bool has_digit = false;
  std::string exponent;  // optional sign and digits, empty when there is none
};

// Converts the parts without locale: from_chars reads "digits.digitse[+-]digits".
double ToDouble(const NumberParts& parts) {
  if (!parts.has_digit) return 0.0;
  std::string text = parts.mantissa;
  if (!parts.exponent.empty()) text += "e" + parts.exponent;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: decide by the magnitude the text states.
    long long exponent = 0;
    for (char c : parts.exponent) {
      if (IsDigit(c) && exponent < 1'000'000) exponent = exponent * 10 + (c - '0');
    }
    if (!parts.exponent.empty() && parts.exponent[0] == '-') exponent = -exponent;
    const auto point = parts.mantissa.find('.');
    const std::string_view whole = std::string_view(parts.mantissa).substr(0, point);
    const auto first_nonzero = whole.find_first_not_of('0');
    const long long integer_digits =
        first_nonzero == std::string_view::npos ? 0 : static_cast<long long>(whole.size() - first_nonzero);
    value = exponent + integer_digits > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || end != text.data() + text.size()) {
    value = 0.0;
  }
  return parts.negative ? -value : value;
}

// Reads digits and at most one point into parts.mantissa, starting at i. Returns the
// index after them. skip_blanks allows blanks between the characters (lenient parse).
std::size_t ReadMantissa(std::string_view text, std::size_t i, bool skip_blanks, NumberParts& parts) {
  bool seen_point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (skip_blanks && IsSkippedInLenient(c)) continue;
    if (IsDigit(c)) {
      parts.mantissa += c;
      parts.has_digit = true;
    } else if (c == '.' && !seen_point) {
      parts.mantissa += c;
      seen_point = true;
    } else {
      break;
    }
  }
  if (!parts.mantissa.empty() && parts.mantissa.front() == '.') parts.mantissa = "0" + parts.mantissa;
  return i;
}

// Reads an exponent (mark, optional sign, at least one digit) at i into parts.exponent.
// Returns the index after it, or i unchanged when no complete exponent stands there.
std::size_t ReadExponent(std::string_view text, std::size_t i, bool skip_blanks, NumberParts& parts) {
  auto skip = [&](std::size_t j) {
    while (skip_blanks && j < text.size() && IsSkippedInLenient(text[j])) ++j;
    return j;
  };
  std::size_t j = skip(i);
  if (j >= text.size() || !IsExponentMark(text[j])) return i;
  j = skip(j + 1);
  std::string exponent;
  if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
    exponent += text[j];
    j = skip(j + 1);
  }
  bool has_digit = false;
  while (j < text.size() && (IsDigit(text[j]) || (skip_blanks && IsSkippedInLenient(text[j])))) {
    if (IsDigit(text[j])) {
      exponent += text[j];
      has_digit = true;
    }
    ++j;
  }
  if (!has_digit) return i;
  parts.exponent = exponent;
  return j;
}

std::string FormatGeneral(double value, int significant_digits) {
  if (value == 0.0) return "0";  // also for -0: a zero is not negative
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, significant_digits);
  if (ec != std::errc()) return "0";
  std::string text(buffer, end);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

double LenientNumberParse(std::string_view text) {
  NumberParts parts;
  std::size_t i = 0;
  while (i < text.size() && IsSkippedInLenient(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    parts.negative = text[i] == '-';
    ++i;
  }
  i = ReadMantissa(text, i, true, parts);
  if (parts.has_digit) ReadExponent(text, i, true, parts);
  return ToDouble(parts);
}

std::optional<double> StrictNumberParse(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);

  NumberParts parts;
  std::size_t i = 0;
  if (text[i] == '+' || text[i] == '-') {
    parts.negative = text[i] == '-';
    ++i;
  }
  i = ReadMantissa(text, i, false, parts);
  if (!parts.has_digit) return std::nullopt;
  i = ReadExponent(text, i, false, parts);
  if (i != text.size()) return std::nullopt;
  return ToDouble(parts);
}

std::string NumberText(double value) { return FormatGeneral(value, 15); }

std::string NumberText(float value) { return FormatGeneral(static_cast<double>(value), 7); }

double AsShown(double value) {
  if (!std::isfinite(value)) return value;
  return StrictNumberParse(NumberText(value)).value_or(value);
}

double AsShown(float value) {
  if (!std::isfinite(value)) return value;
  return StrictNumberParse(NumberText(value)).value_or(static_cast<double>(value));
}

}  // namespace memmerge
