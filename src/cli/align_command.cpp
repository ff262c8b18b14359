// memmerge align: the slave's delay and drift measured from a signal wired to both
// recorders.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "align/alignment.h"
#include "base/file_io.h"
#include "base/platform/platform.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_lines.h"
#include "memfile/number_text.h"
#include "memfile/recording_header.h"

namespace memmerge::cli {
namespace {

// Filled by the CLI11 options registered in AddAlignCommand; reference holds the raw text such as
// "ch4=ch1", which LabelsOf splits into the master's label (left of '=') and the slave's (right of
// it).
struct AlignOptions {
  std::string master;
  std::string slave;
  std::string reference;  // CHM=CHS
  bool json = false;
};

struct ReferenceLabels {
  std::string master;
  std::string slave;
};

// Strips only space characters at both ends, not tabs; text that is empty or all spaces gives "",
// so " ch4 " becomes "ch4" and "   " becomes "".
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Accepts exactly one '=' with a non-empty label on each side after trimming: "ch4 = ch1" gives
// {ch4, ch1}, while "ch4", "ch4==ch1", "=ch1" or "ch4= " all end as a usage error, so exit status
// 2.
Result<ReferenceLabels> LabelsOf(const std::string& text) {
  const auto equals = text.find('=');
  if (equals != std::string::npos && text.find('=', equals + 1) == std::string::npos) {
    ReferenceLabels labels{Trimmed(text.substr(0, equals)), Trimmed(text.substr(equals + 1))};
    if (!labels.master.empty() && !labels.slave.empty()) return labels;
  }
  return MakeError(ErrorKind::Usage, Msg(MessageId::ReferenceOptionForm, text));
}

// The label's position among the recording's active analog channels, as `export
// --channels` names them; an unknown label is the command line's fault.
Result<int> PositionOf(const RecordingHeader& header, const std::string& label, const std::string& name) {
  // Collects every label the recording does have, joined as "a, b, c", so that the error for an
  // unknown label can list the choices.
  std::string present;
  for (std::size_t c = 0; c < header.Channels.size(); ++c) {
    const std::string own = "ch" + NumberText(header.Channels[c].Number);
    // Returns the index into header.Channels, not the channel number: with channels numbered 2 and
    // 5, "ch5" gives position 1.
    if (own == label) return static_cast<int>(c);
    present += (present.empty() ? "" : ", ") + own;
  }
  return MakeError(ErrorKind::Usage, Msg(MessageId::NoSuchChannel, name, label, present));
}

// Fixed-point text with the given number of decimals, written into a 64-byte buffer.
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

void PrintLines(const MeasuredAlignment& a, std::ostream& out) {
  char seconds[64];
  // %.6g keeps six significant digits and switches to exponent form for small values: a 25 us
  // delay prints as 2.5e-05.
  std::snprintf(seconds, sizeof seconds, "%.6g", a.correction.delay_seconds);
  out << "delay: " << seconds << " s (" << Fixed(a.delay_master_samples, 4) << " master samples)\n";
  out << "drift: " << Fixed(a.correction.drift_ppm, 3) << " ppm\n";
  out << "correlation: " << Fixed(a.correlation, 3) << "\n";
  out << "residual: " << Fixed(a.residual_master_samples, 4) << " master samples\n";
}

void PrintJson(const AlignOptions& options, const ReferenceLabels& labels, const MeasuredAlignment& a,
               std::ostream& out) {
  PrintJsonLine({{"event", "alignment"},
                 {"master", options.master},
                 {"slave", options.slave},
                 {"reference", {{"master", labels.master}, {"slave", labels.slave}}},
                 {"delay_seconds", a.correction.delay_seconds},
                 {"delay_master_samples", a.delay_master_samples},
                 {"drift_ppm", a.correction.drift_ppm},
                 {"correlation", a.correlation},
                 {"residual_master_samples", a.residual_master_samples}},
                out);
}

// Runs the checks cheapest first: the reference text is parsed before any file is opened, and both
// headers are read to turn labels into positions before MeasureAlignment reads samples. Every
// failure goes through ReportError with the --json flag, so it is reported in the same form as a
// success would be.
int RunAlign(const AlignOptions& options, CommandContext& context) {
  const auto fail = [&](const Error& error) { return ReportError(error, options.json, context); };
  const auto labels = LabelsOf(options.reference);
  if (!labels) return fail(labels.error());
  const auto master_path = platform::PathFromUtf8(options.master);
  const auto slave_path = platform::PathFromUtf8(options.slave);
  const auto master_header = ReadRecordingHeader(master_path);
  if (!master_header) return fail(master_header.error());
  const auto slave_header = ReadRecordingHeader(slave_path);
  if (!slave_header) return fail(slave_header.error());
  const auto master_channel = PositionOf(*master_header, labels->master, DisplayPath(master_path));
  if (!master_channel) return fail(master_channel.error());
  const auto slave_channel = PositionOf(*slave_header, labels->slave, DisplayPath(slave_path));
  if (!slave_channel) return fail(slave_channel.error());

  // MeasureAlignment receives channel positions within each file, not labels, so both PositionOf
  // calls must succeed first.
  const auto measured = MeasureAlignment(master_path, slave_path, ReferenceChannels{*master_channel, *slave_channel});
  if (!measured) return fail(measured.error());
  if (options.json) {
    PrintJson(options, *labels, *measured, context.out);
  } else {
    PrintLines(*measured, context.out);
  }
  return kExitOk;
}

}  // namespace

void AddAlignCommand(CLI::App& app, CommandContext& context) {
  // The options live in a shared_ptr because CLI11 writes into their fields while parsing, and the
  // callback reads them only after parsing, once this function has returned.
  auto options = std::make_shared<AlignOptions>();
  CLI::App* command =
      app.add_subcommand("align", "Measure a slave's trigger delay and clock drift from a signal both recorders took");
  command->footer(
      "Wire one signal (a clock, a square wave, the measured quantity itself) into a channel of each recorder; "
      "align compares the two channels and prints where the slave's samples lie on the master's clock: the delay "
      "of its trigger point (positive: the slave's came later) in seconds and in master samples, the drift of its "
      "clock in ppm (positive: the slave's runs fast), the correlation of the two channels (0 to 1) and the "
      "residual, the largest delay left over the record's segments after the correction, in master samples. "
      "The search reaches 1,000 samples or 1 % of the master's record either side of the trigger alignment, "
      "whichever is more. Exit status 1 when a file cannot be used or the reference is too weak to trust "
      "(correlation below 0.3), 2 for a wrong command line, an unknown channel label included.");
  command->add_option("MASTER", options->master, "The master's MEM file")->required();
  command->add_option("SLAVE", options->slave, "The slave's MEM file")->required();
  command
      ->add_option("--reference", options->reference,
                   "The channels that carry the shared signal, the master's and the slave's: e.g. ch4=ch1")
      ->required();
  command->add_flag("--json", options->json, "Print one JSON object instead of the lines");
  // context is captured by reference, so it must outlive the parse; the command's outcome reaches
  // the caller only through exit_code.
  command->callback([options, &context] { context.exit_code = RunAlign(*options, context); });
}

}  // namespace memmerge::cli
