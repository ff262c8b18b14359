#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace memmerge::cli::testing {

/// What one run of the command line printed and returned.
struct Run {
  int status;
  std::string out;
  std::string err;
};

inline Run RunMemmerge(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = RunCommandLine(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace memmerge::cli::testing
