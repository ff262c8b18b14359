// memmerge catalogue: a directory's MEM files in the order the pairing walks them.
#include <CLI/CLI.hpp>
#include <memory>
#include <set>
#include <string>

#include "base/platform/platform.h"
#include "catalogue/catalogue_build.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_lines.h"
#include "memfile/date_time.h"

namespace memmerge::cli {
namespace {

struct CatalogueOptions {
  std::string directory;
  bool json = false;
};

// Makes two passes. The first reports each unrecognised file as a warning, always on stderr and
// also as a JSON line on stdout with --json, and records its name. The second lists every file,
// marking it recognised when its name is absent from that set.
int RunCatalogue(const CatalogueOptions& options, CommandContext& context) {
  const auto build = BuildCatalogue(platform::PathFromUtf8(options.directory));
  if (!build) return ReportError(build.error(), options.json, context);
  // Keyed by file name, so the summary's recognised count is the file count minus the number of
  // distinct unstamped names.
  std::set<std::string> unstamped;
  for (const CatalogueFileReport& file : build->files) {
    if (!file.unstamped) continue;
    unstamped.insert(file.FileName);
    if (options.json) PrintJsonLine(WarningJson(*file.unstamped), context.out);
    context.err << "memmerge: warning: " << EnglishText(*file.unstamped) << "\n";
  }
  const RecordingCatalogue& catalogue = build->catalogue;
  // FileName and StartTime are parallel vectors: index i of each describes the same file.
  for (std::size_t i = 0; i < catalogue.FileName.size(); ++i) {
    if (options.json) {
      PrintJsonLine({{"event", "file"},
                     {"name", catalogue.FileName[i]},
                     {"start", FormatIsoDateTime(catalogue.StartTime[i])},
                     {"recognised", unstamped.count(catalogue.FileName[i]) == 0}},
                    context.out);
    } else {
      context.out << FormatGeneralDateTime(catalogue.StartTime[i]) << "\t" << catalogue.FileName[i] << "\n";
    }
  }
  if (options.json) {
    // Only JSON output gets a summary line; the text output is the file lines alone.
    PrintJsonLine({{"event", "summary"},
                   {"files", static_cast<int>(catalogue.FileName.size())},
                   {"recognised", static_cast<int>(catalogue.FileName.size() - unstamped.size())}},
                  context.out);
  }
  return kExitOk;
}

}  // namespace

void AddCatalogueCommand(CLI::App& app, CommandContext& context) {
  auto options = std::make_shared<CatalogueOptions>();
  CLI::App* command = app.add_subcommand("catalogue", "List a directory's MEM files by recording start time");
  command->footer(
      "One \"yyyy/mm/dd hh:mm:ss<TAB>NAME\" line per MEM file, in the order the pairing walks them. A file "
      "that is not a recognised recording shows the zero time stamp 1899/12/30 00:00:00 and a warning on stderr. "
      "Exit status 1 when the directory cannot be read.");
  command->add_option("DIR", options->directory, "The directory")->required();
  command->add_flag("--json", options->json, "Print one JSON object per line instead of the text lines");
  command->callback([options, &context] { context.exit_code = RunCatalogue(*options, context); });
}

}  // namespace memmerge::cli
