#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace memmerge::cli {

// Checks of an option's text before it is taken, so that a value that means nothing is
// a usage error naming the option and the value instead of a quiet 0, "unlimited" or
// "everything". Each is a CLI11 validator: a value it refuses ends the command line with
// "OPTION: reason" and exit status 2; its texts come from the message table.

/// Any text but the empty one.
CLI::Validator NonEmptyValue();

/// A decimal number of seconds, either sign, finite: "0.5", "-1e-3".
CLI::Validator SecondsValue();

/// A decimal number of seconds, finite and 0 or more.
CLI::Validator ToleranceValue();

/// A drift in parts per million: a finite decimal number above -1,000,000 (a clock that
/// still runs forward).
CLI::Validator PartsPerMillionValue();

/// "linear" or "sinc".
CLI::Validator ResamplingValue();

/// Decimal digits alone whose number lies from smallest to largest: no sign, blank,
/// base prefix or leading 0 that C would read as octal.
CLI::Validator WholeNumberIn(int smallest, int largest);

/// Two decimal numbers of seconds, finite, comma-separated: "0.001,0.0025".
CLI::Validator SecondsPairValue();

/// Comma-separated items, none empty or blank: "ch3,ch5".
CLI::Validator ListValue();

/// The items of a checked list, blanks around each dropped: "ch3, ch5" -> {"ch3", "ch5"}.
std::vector<std::string> ListItems(const std::string& checked_list);

/// The number a checked text of seconds stands for.
double SecondsOf(std::string_view checked_text);

}  // namespace memmerge::cli
