#include <string>
#include <vector>

#include "cli/command_line.h"
#include "memfile/platform/platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = memmerge::platform::CommandLineArguments(argc, argv);
  memmerge::platform::StandardStreams streams;
  return memmerge::cli::RunCommandLine(args, streams.out(), streams.err());
}
