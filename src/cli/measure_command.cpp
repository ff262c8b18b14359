// memmerge measure: a recording's figures between two times, as the preview's cursors
// read them.
#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>

#include "base/platform/platform.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_lines.h"
#include "cli/option_checks.h"
#include "export/window_measure.h"
#include "memfile/number_text.h"

namespace memmerge::cli {
namespace {

// Options filled by CLI11 and turned into a MeasureRequest by RunMeasure; an absent --from or --to
// leaves that end of the window at the record's start or end.
struct MeasureOptions {
  std::string file;
  std::string channels;
  std::optional<std::string> from;  // checked by SecondsValue
  std::optional<std::string> to;
  bool json = false;
};

// measures and channels are walked with the same index j, so the result must hold them in the same
// order and number.
void PrintText(const RecordingMeasure& measured, std::ostream& out) {
  for (std::size_t j = 0; j < measured.measures.size(); ++j) {
    const ChannelMeasure& m = measured.measures[j];
    const ScaledChannel& channel = measured.channels[j];
    // The unit carries its own leading blank, so a channel without a unit prints "min 3 at 0.1 s"
    // with no double space.
    const std::string unit = channel.unit.empty() ? "" : " " + channel.unit;
    out << channel.label << ": " << m.samples << " samples from " << NumberText(measured.from_seconds) << " s to "
        << NumberText(measured.to_seconds) << " s\n"
        << "  min " << NumberText(m.min) << unit << " at " << NumberText(m.t_min) << " s, max " << NumberText(m.max)
        << unit << " at " << NumberText(m.t_max) << " s\n"
        << "  peak to peak " << NumberText(m.peak_to_peak) << unit << ", mean " << NumberText(m.mean) << unit
        << ", rms " << NumberText(m.rms) << unit << "\n";
  }
}

// Every line repeats the window's from and to, so each channel's line can be read on its own.
void PrintJson(const RecordingMeasure& measured, std::ostream& out) {
  for (std::size_t j = 0; j < measured.measures.size(); ++j) {
    const ChannelMeasure& m = measured.measures[j];
    PrintJsonLine({{"event", "measure"},
                   {"channel", measured.channels[j].label},
                   {"unit", measured.channels[j].unit},
                   {"from", measured.from_seconds},
                   {"to", measured.to_seconds},
                   {"samples", m.samples},
                   {"min", m.min},
                   {"max", m.max},
                   {"peak_to_peak", m.peak_to_peak},
                   {"mean", m.mean},
                   {"rms", m.rms},
                   {"t_min", m.t_min},
                   {"t_max", m.t_max}},
                  out);
  }
}

int RunMeasure(const MeasureOptions& options, CommandContext& context) {
  MeasureRequest request;
  request.source = platform::PathFromUtf8(options.file);
  // ListItems splits the comma list; an empty --channels leaves request.channels as the request
  // sets it by default.
  if (!options.channels.empty()) request.channels = ListItems(options.channels);
  // The text has already passed SecondsValue during parsing, so SecondsOf only converts checked
  // text here.
  if (options.from) request.from_seconds = SecondsOf(*options.from);
  if (options.to) request.to_seconds = SecondsOf(*options.to);
  const auto measured = MeasureRecording(request);
  // An unreadable file, a file without physical values or a window holding no sample all end here
  // with their exit status.
  if (!measured) return ReportError(measured.error(), options.json, context);
  if (options.json) {
    PrintJson(*measured, context.out);
  } else {
    PrintText(*measured, context.out);
  }
  return kExitOk;
}

}  // namespace

void AddMeasureCommand(CLI::App& app, CommandContext& context) {
  // Shared between CLI11's bindings and the callback, which keeps it alive after this function
  // returns.
  auto options = std::make_shared<MeasureOptions>();
  CLI::App* command =
      app.add_subcommand("measure", "Measure each channel of a recording between two times, in physical units");
  command->footer(
      "For each channel: the samples whose time lies from --from to --to (seconds from the trigger point, both "
      "inclusive, times as `export` writes them), their smallest and largest value and the time of the first sample "
      "at each, the peak to peak, the mean and the RMS, in the unit of the channel's range and computed in double "
      "precision from the values `export` writes: the figures of the preview's cursors. Without --from or --to the "
      "window starts or ends with the record. Exit status 1 when FILE cannot be read or has no physical values, or "
      "the window holds no sample (--from after --to included), 2 for a wrong command line.");
  command->add_option("FILE", options->file, "The MEM file")->required();
  // SecondsValue rejects a malformed time while the command line is parsed, before any file is
  // opened, with exit status 2.
  command->add_option("--from", options->from, "Start of the window, in seconds from the trigger (inclusive)")
      ->check(SecondsValue());
  command->add_option("--to", options->to, "End of the window, in seconds from the trigger (inclusive)")
      ->check(SecondsValue());
  command->add_option("--channels", options->channels, "Comma-separated channel labels to measure, e.g. ch3,ch5")
      ->check(ListValue());
  command->add_flag("--json", options->json, "One JSON object per channel on standard output");
  command->callback([options, &context] { context.exit_code = RunMeasure(*options, context); });
}

}  // namespace memmerge::cli
