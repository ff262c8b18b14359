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

/// `memmerge info [--json] FILE`: the recording information of one file (info_command.cpp).
void AddInfoCommand(CLI::App& app, CommandContext& context);

/// `memmerge catalogue DIR`: a directory's MEM files by start time (catalogue_command.cpp).
void AddCatalogueCommand(CLI::App& app, CommandContext& context);

/// memmerge merge --master DIR --slave DIR [...]: one run of the start button.
void AddMergeCommand(CLI::App& app, CommandContext& context);

/// memmerge export FILE [-o OUT] [--format F] [...]: samples in physical units
/// (export_command.cpp).
void AddExportCommand(CLI::App& app, CommandContext& context);

/// memmerge align MASTER SLAVE --reference CHM=CHS [--json]: the slave's delay and
/// drift measured from a shared signal (align_command.cpp).
void AddAlignCommand(CLI::App& app, CommandContext& context);
/// memmerge measure FILE [--from S] [--to S] [--channels LIST] [--json]: each channel's
/// figures in a time window (measure_command.cpp).
void AddMeasureCommand(CLI::App& app, CommandContext& context);

/// memmerge demo DIR: writes recordings to try the tool on.
void AddDemoCommand(CLI::App& app, CommandContext& context);

/// memmerge plot FILE [-o OUT.png] [--width W] [--height H]: the waveform picture
/// (plot_command.cpp); only in a build with the window, whose drawing it shares.
void AddPlotCommand(CLI::App& app, CommandContext& context);

}  // namespace memmerge::cli
