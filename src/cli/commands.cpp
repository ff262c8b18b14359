#include "cli/commands.h"

#include <CLI/CLI.hpp>

namespace memmerge::cli {

void AddCommands(CLI::App& app, CommandContext& context) {
  (void)app;
  (void)context;
}

}  // namespace memmerge::cli
