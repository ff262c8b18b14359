#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include "base/version.h"
#include "cli/commands.h"
#include "cli/json_lines.h"

namespace memmerge::cli {
namespace {

// A script that asked a command for JSON lines reads standard output: a command line
// that command cannot take is said there too. The command is the first argument, as
// the application has no options of its own but help.
bool AsksForJson(const CLI::App& app, const std::vector<std::string>& args) {
  if (args.empty()) return false;
  const auto commands = app.get_subcommands([&](const CLI::App* command) { return command->check_name(args[0]); });
  if (commands.empty() || commands.front()->get_option_no_throw("--json") == nullptr) return false;
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--json") return true;
  }
  return false;
}

}  // namespace

int ExitStatusOf(const Error& error) { return error.kind == ErrorKind::Usage ? kExitUsage : kExitFailure; }

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app{
      "memmerge: merges the waveform recordings (MEM files) of two linked HIOKI Memory HiCorders\n"
      "into one recording per acquisition, and shows each recording's information.",
      "memmerge"};
  app.require_subcommand(0, 1);
  app.set_help_all_flag("--help-all", "Print the help of every subcommand");
  app.set_version_flag("--version", "memmerge " + std::string(kVersion), "Print the version and end");

  CommandContext context{out, err, kExitOk};
  AddCommands(app, context);

  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return kExitOk;
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << "\n";
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    if (AsksForJson(app, args)) {
      PrintJsonLine({{"event", "error"}, {"kind", ErrorKindName(ErrorKind::Usage)}, {"message", e.what()}}, out);
    }
    err << "memmerge: " << e.what() << "\n"
        << "Run with --help for more information.\n";
    return kExitUsage;
  }
  if (app.get_subcommands().empty()) {
    out << app.help();
    return kExitOk;
  }
  return context.exit_code;
}

}  // namespace memmerge::cli
