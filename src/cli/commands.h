#pragma once

#include <ostream>

namespace CLI {
class App;
}

namespace memmerge::cli {

/// Where a subcommand prints and how it ends; its callback sets exit_code.
struct CommandContext {
  std::ostream& out;
  std::ostream& err;
  int exit_code;
};

/// Registers every subcommand with the application.
void AddCommands(CLI::App& app, CommandContext& context);

}  // namespace memmerge::cli
