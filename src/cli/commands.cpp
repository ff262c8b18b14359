#include "cli/commands.h"

#include <CLI/CLI.hpp>

namespace memmerge::cli {

void AddCommands(CLI::App& app, CommandContext& context) {
  AddInfoCommand(app, context);
  AddCatalogueCommand(app, context);
  AddMergeCommand(app, context);
  AddDemoCommand(app, context);
}

}  // namespace memmerge::cli
