// memmerge export: a recording's samples in physical units as CSV, HDF5 or MATLAB file (those
// of them the build has the libraries for).
#include <CLI/CLI.hpp>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/platform/platform.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/option_checks.h"
#include "export/export_format.h"
#include "export/export_run.h"

namespace memmerge::cli {
namespace {

// -o - names standard output, as for most tools that write a file.
constexpr std::string_view kStandardOutput = "-";

// Filled by CLI11; an empty output or format means the option was not given. from and to stay as
// text checked at parse time by SecondsValue and are converted by SecondsOf in RunExport.
struct ExportOptions {
  std::string file;
  std::string output;
  std::string format;  // empty: from OUT's extension, else csv
  std::string channels;
  std::optional<std::string> from;  // checked by SecondsValue
  std::optional<std::string> to;
  std::string delimiter = ",";
  bool counts = false;
  bool compress = false;
};

// One character that no number's text holds, so that every row splits back into its
// fields; "tab" and "\t" for the tab.
Result<char> Delimiter(const std::string& text) {
  // Accepts "tab", the two characters backslash-t as typed in a shell, or a literal tab character.
  if (text == "tab" || text == "\\t" || text == "\t") return '\t';
  // A single printable ASCII character that cannot occur in a number's text: digits, '.', '+',
  // '-', '"' and letters (an exponent's 'e') are refused. So ';' and '|' pass, while 'e' or '-'
  // give a usage error.
  const bool usable = text.size() == 1 && text[0] > ' ' && text[0] < 0x7F &&
                      std::string_view("0123456789.+-\"").find(text[0]) == std::string_view::npos &&
                      !std::isalpha(static_cast<unsigned char>(text[0]));
  // Space is allowed explicitly, since the > ' ' test above excludes it.
  if (text == " " || usable) return text[0];
  return MakeError(ErrorKind::Usage, Msg(MessageId::DelimiterNotUsable, text));
}

// Picks the format in this order: --format if given, then OUT's extension if
// ExportFormatOfExtension knows it, otherwise CSV. An unknown extension falls back to CSV rather
// than failing.
Result<ExportFormat> FormatOf(const ExportOptions& options) {
  if (!options.format.empty()) return ExportFormatNamed(options.format);
  if (!options.output.empty()) {
    const auto extension = platform::Utf8Of(platform::PathFromUtf8(options.output).extension());
    if (auto format = ExportFormatOfExtension(extension)) return *format;
  }
  return ExportFormat::Csv;
}

// The two no-scale errors are wrapped in a hint pointing to --counts. The exit status comes from
// the error's kind: 2 for usage, 1 for anything else.
int Fail(const Error& error, CommandContext& context) {
  const bool no_scale =
      error.message.id == MessageId::CountsPerDivGivesNoScale || error.message.id == MessageId::RangeGivesNoScale;
  const Message text = no_scale ? Msg(MessageId::CountsOptionHint, error.message) : error.message;
  context.err << "memmerge: " << English(text) << "\n";
  return ExitStatusOf(error);
}

// Standard output takes the CSV as it is made; a stream that fails (a full disk behind
// it, a closed pipe) ends the export.
ByteWriter StandardOutputWriter(std::ostream& out) {
  // Captures out by reference, so the stream must outlive the writer. Each chunk is flushed so
  // that a failing stream stops the export at that chunk.
  return [&out](std::span<const std::uint8_t> bytes) -> Status {
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out.flush()) return {};
    return MakeError(ErrorKind::WriteFailed, Msg(MessageId::StandardOutputWriteFailed));
  };
}

// All option combinations (format, delimiter, --compress, -o -) are checked before ExportRecording
// runs, so a wrong command line writes no file.
int RunExport(const ExportOptions& options, CommandContext& context) {
  const auto format = FormatOf(options);
  if (!format) return Fail(format.error(), context);
  const auto delimiter = Delimiter(options.delimiter);
  if (!delimiter) return Fail(delimiter.error(), context);

  ExportRequest request;
  request.source = platform::PathFromUtf8(options.file);
  request.output =
      options.output.empty() ? DefaultExportPath(request.source, *format) : platform::PathFromUtf8(options.output);
  request.format = *format;
  if (!options.channels.empty()) request.channels = ListItems(options.channels);
  if (options.from) request.from_seconds = SecondsOf(*options.from);
  if (options.to) request.to_seconds = SecondsOf(*options.to);
  request.options.delimiter = *delimiter;
  request.counts = options.counts;
  // --compress applies only to HDF5; with any other format it is a usage error naming that
  // format's title.
  if (options.compress && *format != ExportFormat::Hdf5) {
    const Message reason = Msg(MessageId::CompressedOnlyHdf5, EntryOf(BuiltInExportFormats(), *format).title);
    return Fail(MakeError(ErrorKind::Usage, Msg(MessageId::OptionReason, "--compress", reason)), context);
  }
  request.options.compress = options.compress;
  const bool to_standard_output = options.output == kStandardOutput;
  if (to_standard_output) {
    // Standard output takes only CSV; other formats are refused there as a usage error.
    if (*format != ExportFormat::Csv) {
      const Message reason = Msg(MessageId::NotToStandardOutput, EntryOf(BuiltInExportFormats(), *format).title);
      return Fail(MakeError(ErrorKind::Usage, Msg(MessageId::OptionReason, "-o -", reason)), context);
    }
    request.stream = StandardOutputWriter(context.out);
  }

  ExportObserver quiet;
  const auto exported = ExportRecording(request, quiet);
  if (!exported) return Fail(exported.error(), context);
  // Standard output holds the CSV alone.
  if (to_standard_output) return kExitOk;
  // A file export ends with a summary line, for example "wrote NAME (2001 samples x 5 channels,
  // TITLE)", with " 7.3" added after the title when the result reports mat_v73.
  const auto& entry = EntryOf(BuiltInExportFormats(), *format);
  context.out << "wrote " << DisplayPath(exported->output) << " (" << exported->rows << " samples x "
              << exported->columns << " channels, " << entry.title << (exported->mat_v73 ? " 7.3" : "") << ")\n";
  return kExitOk;
}

// What `part` gives of each format this build writes, as "a, b or c": the help names no
// format that the build would refuse.
template <class Part>
std::string BuiltFormats(Part part) {
  // Only entries whose make is non-null are built into this binary. With three of them the loop
  // joins them as "a, b or c": i=1 gets ", " and i=2 (the last) gets " or "; a single entry stays
  // bare.
  std::vector<std::string> items;
  for (const ExportFormatEntry& entry : BuiltInExportFormats()) {
    if (entry.make != nullptr) items.emplace_back(part(entry));
  }
  std::string joined;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) joined += i + 1 == items.size() ? " or " : ", ";
    joined += items[i];
  }
  return joined;
}

}  // namespace

void AddExportCommand(CLI::App& app, CommandContext& context) {
  auto options = std::make_shared<ExportOptions>();
  // These three lists are computed once at registration and written into the help texts below.
  const std::string titles = BuiltFormats([](const ExportFormatEntry& entry) { return entry.title; });
  const std::string names = BuiltFormats([](const ExportFormatEntry& entry) { return entry.name; });
  const std::string extensions = BuiltFormats([](const ExportFormatEntry& entry) { return entry.extension; });
  CLI::App* command =
      app.add_subcommand("export", "Write a recording's samples in physical units to a " + titles + " file");
  command->footer(
      "Writes the time in seconds from the trigger point and every channel's values in the unit of its range "
      "(the words times range per division over counts per division), for any recording, merged or not, all its "
      "channels included; with --counts the decoded sample values instead (unit \"count\"). A recording whose "
      "counts per division are 0, or a chosen channel whose range has no number, has no physical values: it is "
      "refused unless --counts is given. Without --format the format follows OUT's extension (" +
      extensions +
      "), else CSV. Without -o the file goes into the current directory under FILE's name with the format's "
      "extension (FILE often lies on a read-only medium); an existing file is replaced only once the new one is "
      "complete. -o - writes CSV to standard output. Exit status 1 when FILE cannot be read or has no scale, "
      "the selection holds nothing or OUT cannot be written, 2 for a wrong command line.");
  command->add_option("FILE", options->file, "The MEM file")->required();
  // An empty -o is refused at parse time, because FormatOf and RunExport read an empty output as
  // no -o at all.
  command
      ->add_option("-o,--output", options->output,
                   "The file to write (default: ./NAME" + extensions + "); - writes CSV to standard output")
      ->check(NonEmptyValue());
  command->add_option("--format", options->format, names);
  command->add_option("--channels", options->channels, "Comma-separated channel labels to write, e.g. ch3,ch5")
      ->check(ListValue());
  command->add_option("--from", options->from, "First time to write, in seconds from the trigger (inclusive)")
      ->check(SecondsValue());
  command->add_option("--to", options->to, "Last time to write, in seconds from the trigger (inclusive)")
      ->check(SecondsValue());
  // capture_default_str makes the help show the default ",".
  command->add_option("--delimiter", options->delimiter, "CSV field delimiter: one character, or \"tab\"")
      ->capture_default_str();
  command->add_flag("--counts", options->counts,
                    "Write each channel's decoded sample values (unit \"count\") instead of physical values");
  command->add_flag("--compress", options->compress,
                    "HDF5: write chunked datasets, shuffled and deflated (smaller, slower to write)");
  command->callback([options, &context] { context.exit_code = RunExport(*options, context); });
}

}  // namespace memmerge::cli
