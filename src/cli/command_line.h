#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "base/result.h"

namespace memmerge::cli {

/// Exit statuses of every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a file or a pair failed
inline constexpr int kExitUsage = 2;    // the command line itself is wrong

/// Runs the memmerge command line; args excludes the program name. What a command
/// prints goes to out, messages about failures to err. Returns the exit status.
/// The exit status of a command that ends with this error: kExitUsage for a usage
/// error, kExitFailure for every other kind.
int ExitStatusOf(const Error& error);

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace memmerge::cli
