// memmerge demo: recordings to try the tool on at once.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "base/platform/platform.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/demo_recordings.h"

namespace memmerge::cli {

void AddDemoCommand(CLI::App& app, CommandContext& context) {
  auto directory = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand("demo", "Write a small set of recordings to try memmerge on");
  command->footer(
      "Writes DIR/master, DIR/slave and DIR/slave2, then try: memmerge merge --master DIR/master --slave DIR/slave "
      "(and --slave DIR/slave2 for a third recorder)");
  command->add_option("DIR", *directory, "Directory to write into (created when missing)")->required();
  command->callback([directory, &context] {
    const auto written = WriteDemoRecordings(platform::PathFromUtf8(*directory));
    if (!written) {
      context.err << "memmerge: " << EnglishText(written.error()) << "\n";
      context.exit_code = kExitFailure;
      return;
    }
    for (const std::string& file : *written) context.out << "wrote " << file << "\n";
    // Lines to paste into the shell as they are: a folder with a space or a quote in its
    // name stays one argument.
    const auto side = [directory](std::string_view name) {
      return platform::ShellArgument(platform::PathInDirectory(platform::PathFromUtf8(*directory), name));
    };
    const std::string pair = "memmerge merge --master " + side("master") + " --slave " + side("slave");
    context.out << "try: " << pair << "\n";
    context.out << " or: " << pair << " --slave " << side("slave2") << "\n";
  });
}

}  // namespace memmerge::cli
