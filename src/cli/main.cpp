#include <string>
#include <vector>

#include "base/message.h"
#include "base/platform/platform.h"
#include "cli/command_line.h"

int main(int argc, char** argv) {
  using namespace memmerge;
  platform::HandleInterruptions(English(Msg(MessageId::InterruptedIdle)) + "\n");
  const std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
  platform::StandardStreams streams;
  int status = cli::RunCommandLine(args, streams.out(), streams.err());
  // What a command printed is part of what it did: output that did not arrive (a full
  // disk behind a redirection) makes the command fail, whatever else it did.
  if (const auto printed = streams.FinishOutput(); !printed) {
    streams.err() << "memmerge: " << English(Msg(MessageId::StandardOutputFailed, printed.error().reason)) << "\n";
    if (status == cli::kExitOk) status = cli::kExitFailure;
  }
  return status;
}
