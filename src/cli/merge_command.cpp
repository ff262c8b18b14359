// memmerge merge: one run of the start button, with the settings given on the command line.
#include <CLI/CLI.hpp>
#include <array>
#include <charconv>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/file_io.h"
#include "base/platform/platform.h"
#include "catalogue/catalogue_build.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_lines.h"
#include "cli/option_checks.h"
#include "merge/merge_run.h"
#include "merge/merge_settings.h"
#include "merge/output_path.h"
#include "merge/run_preview.h"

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
  bool dry_run = false;
  bool json = false;
};

// "1,3" -> channels 0 and 2. Positions count among the side's active channels; the list
// is checked by ListValue, so that no item is empty. Blanks around a position are no
// part of it; anything but decimal digits is.
Result<ChannelSet> ParsePositions(const std::string& list, const std::string& option) {
  ChannelSet channels;
  if (list.empty()) return channels;
  std::stringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) {
    const auto first = item.find_first_not_of(' ');
    const std::string digits =
        first == std::string::npos ? "" : item.substr(first, item.find_last_not_of(' ') - first + 1);
    int position = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), position);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || error != std::errc() ||
        end != digits.data() + digits.size() || position < 1 || position > kChannelSlots) {
      return MakeError(ErrorKind::Usage, Msg(MessageId::NotAChannelPosition, option, item));
    }
    if (channels.test(static_cast<std::size_t>(position - 1))) {
      return MakeError(ErrorKind::Usage, Msg(MessageId::ChannelPositionTwice, option, position));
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
// on standard error; with --json one JSON line each on standard output instead, the
// texts still on standard error.
class PrintingObserver final : public RunObserver {
 public:
  PrintingObserver(CommandContext& context, bool json) : context_(context), json_(json) {}

  void PairFinished(const PairReport& report) override {
    if (json_) {
      nlohmann::ordered_json line = {{"event", report.merged() ? "merged" : "failed"},
                                     {"master", report.master_name},
                                     {"slave", report.slave_name},
                                     {"output", DisplayPath(report.output_path)}};
      if (report.merged()) {
        line["aligned"] = report.aligned;
      } else {
        line["error"] = ErrorJson(report.outcome.error());
      }
      PrintJsonLine(line, context_.out);
    } else if (report.merged()) {
      context_.out << "merged  " << report.master_name << " + " << report.slave_name << " -> "
                   << DisplayPath(report.output_path) << (report.aligned ? " (aligned)" : " (resampled)") << "\n";
    }
    if (!report.merged()) {
      context_.err << "failed  " << report.master_name << " + " << report.slave_name << ": "
                   << EnglishText(report.outcome.error()) << "\n";
    }
  }
  void SourceDeleted(const std::filesystem::path& path) override {
    if (json_) {
      PrintJsonLine({{"event", "deleted"}, {"path", DisplayPath(path)}}, context_.out);
      return;
    }
    context_.out << "deleted " << DisplayPath(path) << "\n";
  }
  void DeletionFailed(const std::filesystem::path&, const Error& error) override {
    if (json_) PrintJsonLine(WarningJson(error), context_.out);
    context_.err << "memmerge: warning: " << EnglishText(error) << "\n";
  }

 private:
  CommandContext& context_;
  bool json_;
};

// The plan of a run: one line per master file in the run's order, then the slave files
// that no master or several masters take, then the summary.
int PrintPlan(const RunPreview& preview, bool json, CommandContext& context) {
  for (const PlannedMaster& master : preview.masters) {
    if (!master.pair) {
      if (json) {
        PrintJsonLine({{"event", "no_partner"}, {"master", master.master_name}}, context.out);
      } else {
        context.out << "alone   " << master.master_name << " (no partner)\n";
      }
      continue;
    }
    const PlannedPair& pair = *master.pair;
    if (json) {
      nlohmann::ordered_json line = {{"event", "planned"},
                                     {"master", master.master_name},
                                     {"slave", pair.slave_name},
                                     {"output", DisplayPath(pair.output_path)},
                                     {"start_difference_seconds", pair.start_difference_seconds},
                                     {"replaces_existing", pair.replaces_existing}};
      line["case"] =
          pair.outcome ? nlohmann::ordered_json(pair.aligned ? "aligned" : "resampled") : nlohmann::ordered_json();
      line["error"] = pair.outcome ? nlohmann::ordered_json() : ErrorJson(pair.outcome.error());
      PrintJsonLine(line, context.out);
      continue;
    }
    context.out << "plan    " << master.master_name << " + " << pair.slave_name << " -> "
                << DisplayPath(pair.output_path);
    if (!pair.outcome) {
      context.out << " would fail: " << EnglishText(pair.outcome.error()) << "\n";
      continue;
    }
    const std::int64_t difference = pair.start_difference_seconds;
    const std::string start = difference == 0  ? "started in the same second"
                              : difference > 0 ? "slave started " + std::to_string(difference) + " s later"
                                               : "slave started " + std::to_string(-difference) + " s earlier";
    context.out << " (" << (pair.aligned ? "aligned" : "resampled") << ", " << start
                << (pair.replaces_existing ? ", replaces an existing file" : "") << ")\n";
  }
  for (const std::string& slave : preview.slaves_untaken) {
    if (json) {
      PrintJsonLine({{"event", "slave_untaken"}, {"slave", slave}}, context.out);
    } else {
      context.out << "unused  " << slave << " (slave, no master takes it)\n";
    }
  }
  for (const SharedSlave& shared : preview.slaves_shared) {
    if (json) {
      PrintJsonLine({{"event", "slave_shared"}, {"slave", shared.slave_name}, {"masters", shared.masters}},
                    context.out);
    } else {
      context.out << "shared  " << English(Msg(MessageId::SlaveTakenSeveralTimes, shared.slave_name, shared.masters))
                  << "\n";
    }
  }
  if (json) {
    PrintJsonLine({{"event", "summary"},
                   {"dry_run", true},
                   {"planned", preview.planned()},
                   {"would_fail", preview.would_fail()},
                   {"without_partner", preview.without_partner()},
                   {"slaves_untaken", static_cast<int>(preview.slaves_untaken.size())}},
                  context.out);
  } else {
    context.out << English(Msg(MessageId::DryRunSummary, preview.planned(), preview.would_fail(),
                               preview.without_partner(), static_cast<int>(preview.slaves_untaken.size())))
                << "\n";
  }
  return preview.would_fail() == 0 ? kExitOk : kExitFailure;
}

int RunMergeCommand(const MergeOptions& options, CommandContext& context) {
  MergeSettings settings;
  // The window's box reads any text as its leading number ("abc" as 0); a command line
  // is checked instead (ToleranceValue), so that a typing error pairs nothing by surprise.
  settings.tolerance_seconds = SecondsOf(options.tolerance);
  settings.output_prefix = options.output_prefix;
  settings.delete_sources = options.delete_sources;
  const auto master_channels = ParsePositions(options.invert_master, "--invert-master");
  const auto slave_channels = ParsePositions(options.invert_slave, "--invert-slave");
  for (const auto* channels : {&master_channels, &slave_channels}) {
    if (!*channels) {
      return ReportError(channels->error(), options.json, context);
    }
  }
  settings.inverted = {*master_channels, *slave_channels};

  std::array<RunSide, 2> sides;
  const std::string* directories[2] = {&options.master, &options.slave};
  for (int side : {kMasterSide, kSlaveSide}) {
    const std::filesystem::path directory = platform::PathFromUtf8(*directories[side]);
    auto build = BuildCatalogue(directory);
    if (!build) {
      return ReportError(build.error(), options.json, context);
    }
    // A file the catalogue cannot stamp pairs with nothing but another such file;
    // without a word the user would not learn why it was left out.
    for (const CatalogueFileReport& file : build->files) {
      if (!file.unstamped) continue;
      if (options.json) PrintJsonLine(WarningJson(*file.unstamped), context.out);
      context.err << "memmerge: warning: " << EnglishText(*file.unstamped) << "\n";
    }
    sides[side] = RunSide{std::move(build->catalogue), directory};
  }

  if (options.dry_run) return PrintPlan(PreviewRun(settings, sides), options.json, context);
  PrintingObserver observer(context, options.json);
  const RunSummary summary = RunMerge(settings, sides, observer);
  if (options.json) {
    PrintJsonLine({{"event", "summary"},
                   {"dry_run", false},
                   {"merged", summary.merged},
                   {"without_partner", summary.without_partner},
                   {"failed", summary.failed}},
                  context.out);
  } else {
    context.out << English(SummaryMessage(summary)) << "\n";
  }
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
  command->add_option("--tolerance", options->tolerance, "Allowed start-time difference in seconds, a number 0 or more")
      ->capture_default_str()
      ->check(ToleranceValue());
  command->add_flag("--delete-sources", options->delete_sources,
                    "Delete both sources of a pair once every merge they took part in is complete");
  command
      ->add_option("--invert-master", options->invert_master,
                   "Comma-separated positions (1-based, among active channels) of master channels to invert")
      ->check(ListValue());
  command
      ->add_option("--invert-slave", options->invert_slave,
                   "Comma-separated positions (1-based, among active channels) of slave channels to invert")
      ->check(ListValue());
  command->add_flag("--dry-run", options->dry_run,
                    "Print the pairing plan (partners, start-time differences, aligned or resampled, outputs) and "
                    "write, rename or delete nothing");
  command->add_flag("--json", options->json, "Print one JSON object per line instead of the text lines");
  command->callback([options, &context] { context.exit_code = RunMergeCommand(*options, context); });
}

}  // namespace memmerge::cli
