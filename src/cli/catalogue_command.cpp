// memmerge catalogue: a directory's MEM files in the order the pairing walks them.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "catalogue/catalogue_build.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "memfile/date_time.h"
#include "memfile/platform/platform.h"

namespace memmerge::cli {
namespace {

int RunCatalogue(const std::string& directory, CommandContext& context) {
  const auto build = BuildCatalogue(platform::PathFromUtf8(directory));
  if (!build) {
    context.err << "memmerge: " << EnglishText(build.error()) << "\n";
    return ExitStatusOf(build.error());
  }
  for (const CatalogueFileReport& file : build->files) {
    if (file.unstamped) context.err << "memmerge: warning: " << EnglishText(*file.unstamped) << "\n";
  }
  const RecordingCatalogue& catalogue = build->catalogue;
  for (std::size_t i = 0; i < catalogue.FileName.size(); ++i) {
    context.out << FormatGeneralDateTime(catalogue.StartTime[i]) << "\t" << catalogue.FileName[i] << "\n";
  }
  return kExitOk;
}

}  // namespace

void AddCatalogueCommand(CLI::App& app, CommandContext& context) {
  auto directory = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand("catalogue", "List a directory's MEM files by recording start time");
  command->footer(
      "One \"yyyy/mm/dd hh:mm:ss<TAB>NAME\" line per MEM file, in the order the pairing walks them. A file "
      "that is not a recognised recording shows the zero time stamp 1899/12/30 00:00:00 and a warning on stderr. "
      "Exit status 1 when the directory cannot be read.");
  command->add_option("DIR", *directory, "The directory")->required();
  command->callback([directory, &context] { context.exit_code = RunCatalogue(*directory, context); });
}

}  // namespace memmerge::cli
