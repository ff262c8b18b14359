/*
 * Registers every subcommand on the application in a fixed order, adding plot only when built with
 * MEMMERGE_WITH_PLOT and otherwise a help footer explaining its absence.
 */
#include "cli/commands.h"

#include <CLI/CLI.hpp>

namespace memmerge::cli {

void AddCommands(CLI::App& app, CommandContext& context) {
  AddInfoCommand(app, context);
  AddCatalogueCommand(app, context);
  AddMergeCommand(app, context);
  AddExportCommand(app, context);
  AddAlignCommand(app, context);
  AddMeasureCommand(app, context);
  AddDemoCommand(app, context);
#ifdef MEMMERGE_WITH_PLOT
  AddPlotCommand(app, context);
#else
  app.footer(
      "This build has no window, and so no `memmerge plot`: drawing waveforms into a PNG needs the build with "
      "the window.");
#endif
}

}  // namespace memmerge::cli
