// memmerge merge: one run of the start button, on the window model without a window.
#include <CLI/CLI.hpp>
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
#include "merge/output_path.h"
#include "ui/form01.h"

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

// "1,3" -> panel rows 0 and 2. Positions count among the side's active channels.
Result<std::vector<int>> ParsePositions(const std::string& list, const std::string& option) {
  std::vector<int> rows;
  if (list.empty()) return rows;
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
    if (used == 0 || used != item.size() || position < 1 || position > ui::kChannelRows) {
      return MakeError(ErrorKind::Invalid, option + ": \"" + item + "\" is not a channel position from 1 to 16");
    }
    rows.push_back(position - 1);
  }
  return rows;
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

int RunMerge(const MergeOptions& options, CommandContext& context) {
  const auto master_rows = ParsePositions(options.invert_master, "--invert-master");
  const auto slave_rows = ParsePositions(options.invert_slave, "--invert-slave");
  for (const auto* rows : {&master_rows, &slave_rows}) {
    if (!*rows) {
      context.err << "memmerge: " << EnglishText(rows->error()) << "\n";
      return kExitUsage;
    }
  }

  // The same window the user sees, driven as a user would drive it.
  ui::Form01 form;
  form.Dir1(kMasterSide).SetPath(platform::PathFromUtf8(options.master));
  form.Dir1(kSlaveSide).SetPath(platform::PathFromUtf8(options.slave));
  form.Command1_Click();  // builds both catalogues, also when a directory did not change
  for (int side : {kMasterSide, kSlaveSide}) {
    if (!form.catalogue_message(side).empty()) {
      context.err << "memmerge: " << form.catalogue_message(side) << "\n";
      return kExitFailure;
    }
  }
  // A file the catalogue cannot stamp pairs with nothing but another such file; without
  // a word the user would not learn why it was left out.
  for (int side : {kMasterSide, kSlaveSide}) {
    for (const CatalogueFileReport& file : form.catalogue_files(side)) {
      if (!file.recognised) context.err << "memmerge: warning: " << file.message << "\n";
    }
  }
  form.Text1().SetText(options.output_prefix);
  form.Text4().SetText(options.tolerance);
  form.Check1().SetValue(options.delete_sources ? 1 : 0);
  for (int row : *master_rows) form.Check2(row).SetValue(1);
  for (int row : *slave_rows) form.Check2(ui::kChannelRows + row).SetValue(1);

  ui::Form01::MergeRunHooks hooks;
  hooks.pair_finished = [&](const PairReport& report) {
    if (report.merged) {
      context.out << "merged  " << report.master_name << " + " << report.slave_name << " -> "
                  << DisplayPath(report.output_path) << (report.aligned ? " (aligned)" : " (resampled)") << "\n";
    } else {
      context.out << "failed  " << report.master_name << " + " << report.slave_name << ": " << report.reason << "\n";
    }
  };
  hooks.source_deleted = [&](const std::filesystem::path& path) {
    context.out << "deleted " << DisplayPath(path) << "\n";
  };
  hooks.deletion_failed = [&](const std::filesystem::path& path, const std::string& reason) {
    context.err << "memmerge: warning: " << DisplayPath(path) << ": cannot delete: " << reason << "\n";
  };
  form.SetMergeRunHooks(std::move(hooks));
  form.Command4_Click();

  const RunSummary& summary = form.last_run_summary();
  context.out << SummaryText(summary) << "\n";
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
  command->callback([options, &context] { context.exit_code = RunMerge(*options, context); });
}

}  // namespace memmerge::cli
