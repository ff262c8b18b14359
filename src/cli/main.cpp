#include <string>
#include <vector>

#include "base/platform/platform.h"
#include "cli/command_line.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = memmerge::platform::CommandLineArguments(argc, argv);
  memmerge::platform::StandardStreams streams;
  return memmerge::cli::RunCommandLine(args, streams.out(), streams.err());
}
