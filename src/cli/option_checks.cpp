/*
 * Builds CLI11 validators that look at an option's text and return an empty string to accept it,
 * or an English message from the message table to refuse it. Every numeric check goes through
 * FiniteNumber and adds its own range rule on top. WholeNumberIn also rewrites the text it
 * accepts, so what CLI11 converts afterwards is plain decimal. ListItems and SecondsOf are meant
 * for texts these validators have already accepted.
 */
#include "cli/option_checks.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <system_error>

#include "base/message.h"
#include "memfile/number_text.h"

namespace memmerge::cli {
namespace {

// Gives a value only when StrictNumberParse reads the text and the result is neither infinite nor
// NaN. Every seconds, ppm and tolerance check relies on this.
std::optional<double> FiniteNumber(std::string_view text) {
  const auto value = StrictNumberParse(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

}  // namespace

CLI::Validator NonEmptyValue() {
  return CLI::Validator(
      [](std::string& text) { return text.empty() ? English(Msg(MessageId::OptionValueEmpty)) : std::string(); },
      "TEXT", "non-empty");
}

CLI::Validator SecondsValue() {
  return CLI::Validator(
      [](std::string& text) {
        if (text.empty()) return English(Msg(MessageId::OptionValueEmpty));
        return FiniteNumber(text) ? std::string() : English(Msg(MessageId::NotSeconds, text));
      },
      "SECONDS", "seconds");
}

CLI::Validator PartsPerMillionValue() {
  return CLI::Validator(
      [](std::string& text) {
        if (text.empty()) return English(Msg(MessageId::OptionValueEmpty));
        const auto value = FiniteNumber(text);
        // The bound is exclusive: "-1000000" is refused and "-999999.5" is accepted.
        return value && *value > -1e6 ? std::string() : English(Msg(MessageId::NotPartsPerMillion, text));
      },
      "PPM", "ppm");
}

CLI::Validator ResamplingValue() {
  return CLI::Validator(
      [](std::string& text) {
        return text == "linear" || text == "sinc" ? std::string() : English(Msg(MessageId::NotAResampling, text));
      },
      "linear|sinc", "interpolation");
}

CLI::Validator SecondsPairValue() {
  return CLI::Validator(
      [](std::string& text) {
        // The text is split at its first comma only. A text without a comma is refused, and
        // everything after the comma must read as one finite number.
        const auto comma = text.find(',');
        const bool two = comma != std::string::npos && FiniteNumber(std::string_view(text).substr(0, comma)) &&
                         FiniteNumber(std::string_view(text).substr(comma + 1));
        return two ? std::string() : English(Msg(MessageId::NotTwoCursorTimes, text));
      },
      "A,B", "two times");
}

CLI::Validator ToleranceValue() {
  return CLI::Validator(
      [](std::string& text) {
        if (text.empty()) return English(Msg(MessageId::OptionValueEmpty));
        const auto value = FiniteNumber(text);
        return value && *value >= 0 ? std::string() : English(Msg(MessageId::NotToleranceSeconds, text));
      },
      "SECONDS", "tolerance");
}

CLI::Validator WholeNumberIn(int smallest, int largest) {
  return CLI::Validator(
      [smallest, largest](std::string& text) {
        if (text.empty()) return English(Msg(MessageId::OptionValueEmpty));
        int value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        // from_chars for int accepts a leading '-', so this test is what refuses a sign. It also
        // refuses blanks, "+" and a base prefix. A value too large for int makes from_chars report
        // an error, so it is refused as well.
        const bool digits_only = text.find_first_not_of("0123456789") == std::string::npos;
        if (digits_only && error == std::errc() && stop == end && value >= smallest && value <= largest) {
          // CLI11 reads "0400" as octal; the number meant is the decimal one.
          text = std::to_string(value);
          return std::string();
        }
        return English(Msg(MessageId::NotWholeNumberIn, text, smallest, largest));
      },
      "INT", "whole number");
}

CLI::Validator ListValue() {
  return CLI::Validator(
      [](std::string& text) {
        if (text.empty()) return English(Msg(MessageId::OptionValueEmpty));
        std::size_t start = 0;
        while (true) {
          const auto comma = text.find(',', start);
          // When no comma is left, the npos count takes the rest of the text. For example,
          // "ch3,,ch5" yields an empty middle item and "ch3, " yields a blank last one; both are
          // refused.
          const auto item = std::string_view(text).substr(start, comma == std::string::npos ? comma : comma - start);
          if (item.find_first_not_of(' ') == std::string_view::npos) {
            return English(Msg(MessageId::OptionListEmptyItem, text));
          }
          if (comma == std::string::npos) return std::string();
          start = comma + 1;
        }
      },
      "LIST", "list");
}

// Trims only spaces, not tabs. A blank item comes back as "". std::getline yields no item after a
// trailing comma, which ListValue has already refused.
std::vector<std::string> ListItems(const std::string& list) {
  std::vector<std::string> items;
  std::stringstream rest(list);
  std::string item;
  while (std::getline(rest, item, ',')) {
    const auto first = item.find_first_not_of(' ');
    const auto last = item.find_last_not_of(' ');
    items.push_back(first == std::string::npos ? "" : item.substr(first, last - first + 1));
  }
  return items;
}

// Gives 0.0 when the text does not read as a finite number. For that reason it should only see
// text that a seconds check has accepted.
double SecondsOf(std::string_view checked_text) { return FiniteNumber(checked_text).value_or(0.0); }

}  // namespace memmerge::cli
