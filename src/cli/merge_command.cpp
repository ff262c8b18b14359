// memmerge merge: one run of the start button, with the settings given on the command line.
#include <CLI/CLI.hpp>
#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/catalogue_build.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "memfile/file_io.h"
#include "memfile/platform/platform.h"
#include "merge/merge_run.h"
#include "merge/merge_settings.h"
#include "merge/output_path.h"

namespace memmerge::cli {
namespace {

struct MergeOptions {
  std::string master;
  std::string slave;
  std::string output_prefix = DefaultOutputPrefix();
  std::string tolerance = "5";
  bool delete_sources = false;
  std::string invert_master;
  std::string invert_slave;
};

// "1,3" -> channels 0 and 2. Positions count among the side's active channels.
Result<ChannelSet> ParsePositions(const std::string& list, const std::string& option) {
  ChannelSet channels;
  if (list.empty()) return channels;
  std::stringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) {
    std::size_t used = 0;
    int position = 0;
    try {
      position = std::stoi(item, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != item.size() || position < 1 || position > kChannelSlots) {
      return MakeError(ErrorKind::Usage, Msg(MessageId::NotAChannelPosition, option, item));
    }
    channels.set(static_cast<std::size_t>(position - 1));
  }
  return channels;
}

// CLI11's own check reads the text in the system's code page; a directory named in
// Japanese must be found on Windows too. The texts are CLI11's.
const CLI::Validator kExistingDirectory(
    [](std::string& text) -> std::string {
      std::error_code error;
      const auto status = std::filesystem::status(platform::PathFromUtf8(text), error);
      if (!std::filesystem::exists(status)) return "Directory does not exist: " + text;
      if (!std::filesystem::is_directory(status)) return "Directory is actually a file: " + text;
      return {};
    },
    "DIR", "DIR");

// Prints each pair as it ends: merged lines on standard output, failures and warnings
// on standard error.
class PrintingObserver final : public RunObserver {
 public:
  explicit PrintingObserver(CommandContext& context) : context_(context) {}

  void PairFinished(const PairReport& report) override {
    if (report.merged) {
      context_.out << "merged  " << report.master_name << " + " << report.slave_name << " -> "
                   << DisplayPath(report.output_path) << (report.aligned ? " (aligned)" : " (resampled)") << "\n";
    } else {
      context_.err << "failed  " << report.master_name << " + " << report.slave_name << ": "
                   << EnglishText(*report.failure) << "\n";
    }
  }
  void SourceDeleted(const std::filesystem::path& path) override {
    context_.out << "deleted " << DisplayPath(path) << "\n";
  }
  void DeletionFailed(const std::filesystem::path&, const Error& error) override {
    context_.err << "memmerge: warning: " << EnglishText(error) << "\n";
  }

 private:
  CommandContext& context_;
};

int RunMergeCommand(const MergeOptions& options, CommandContext& context) {
  MergeSettings settings;
  settings.tolerance_seconds = ToleranceFromText(options.tolerance);
  settings.output_prefix = options.output_prefix;
  settings.delete_sources = options.delete_sources;
  const auto master_channels = ParsePositions(options.invert_master, "--invert-master");
  const auto slave_channels = ParsePositions(options.invert_slave, "--invert-slave");
  for (const auto* channels : {&master_channels, &slave_channels}) {
    if (!*channels) {
      context.err << "memmerge: " << EnglishText(channels->error()) << "\n";
      return ExitStatusOf(channels->error());
    }
  }
  settings.inverted = {*master_channels, *slave_channels};

  std::array<RunSide, 2> sides;
  const std::string* directories[2] = {&options.master, &options.slave};
  for (int side : {kMasterSide, kSlaveSide}) {
    const std::filesystem::path directory = platform::PathFromUtf8(*directories[side]);
    auto build = BuildCatalogue(directory);
    if (!build) {
      context.err << "memmerge: " << EnglishText(build.error()) << "\n";
      return ExitStatusOf(build.error());
    }
    // A file the catalogue cannot stamp pairs with nothing but another such file;
    // without a word the user would not learn why it was left out.
    for (const CatalogueFileReport& file : build->files) {
      if (file.unstamped) context.err << "memmerge: warning: " << EnglishText(*file.unstamped) << "\n";
    }
    sides[side] = RunSide{std::move(build->catalogue), directory};
  }

  PrintingObserver observer(context);
  const RunSummary summary = RunMerge(settings, sides, observer);
  context.out << English(SummaryMessage(summary)) << "\n";
  return summary.failed == 0 ? kExitOk : kExitFailure;
}

}  // namespace

void AddMergeCommand(CLI::App& app, CommandContext& context) {
  auto options = std::make_shared<MergeOptions>();
  CLI::App* command = app.add_subcommand("merge", "Merge every master recording with its slave partner");
  command->footer(
      "Pairs each master file with a slave file whose recording start differs by no more than the tolerance, "
      "in start-time order, and writes one merged file per pair to the output prefix immediately followed by "
      "the master file's name. Prints one line per pair and a summary. Exit status 1 when any pair failed.");
  command->add_option("--master", options->master, "Directory of the master recorder's MEM files")
      ->required()
      ->check(kExistingDirectory);
  command->add_option("--slave", options->slave, "Directory of the slave recorder's MEM files")
      ->required()
      ->check(kExistingDirectory);
  command
      ->add_option("--output-prefix", options->output_prefix,
                   "Text put in front of the master file's name to form the output path")
      ->capture_default_str();
  command
      ->add_option("--tolerance", options->tolerance,
                   "Allowed start-time difference in seconds, read like the window's box (leading number)")
      ->capture_default_str();
  command->add_flag("--delete-sources", options->delete_sources,
                    "Delete both sources of a pair once every merge they took part in is complete");
  command->add_option("--invert-master", options->invert_master,
                      "Comma-separated positions (1-based, among active channels) of master channels to invert");
  command->add_option("--invert-slave", options->invert_slave,
                      "Comma-separated positions (1-based, among active channels) of slave channels to invert");
  command->callback([options, &context] { context.exit_code = RunMergeCommand(*options, context); });
}

}  // namespace memmerge::cli
