// memmerge info: what the window's information and channel panels show for one file.
#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <variant>

#include "base/platform/platform.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_lines.h"
#include "export/recording_scale.h"
#include "memfile/number_text.h"
#include "memfile/recording_header.h"
#include "ui/panel_texts.h"

namespace memmerge::cli {
namespace {

// Filled by CLI11 while it parses and read by the callback; file is the path as typed, turned into
// a platform path by PathFromUtf8 in RunInfo.
struct InfoOptions {
  std::string file;
  bool json = false;
};

// One line per value, in the panel's reading order, with its captions and units.
void PrintPanel(const ui::PanelTexts& info, std::ostream& out) {
  // Each row gives its caption, its field's text and, only when the row has a unit, a blank and
  // that unit, so a unitless value ends the line with no trailing blank.
  for (const ui::PanelFieldRow& field : ui::kPanelFields) {
    out << field.FullCaption() << ": " << info.Text(field.field);
    if (!field.unit.empty()) out << " " << field.unit;
    out << "\n";
  }
  // The channel block follows the fields: one indented "label: range" line for each row below
  // channel_rows.
  out << "入力レンジ(/DIV)\n";
  for (int row = 0; row < info.channel_rows; ++row) {
    out << "  " << info.ChannelLabel[row] << ": " << info.RangeText[row] << "\n";
  }
}

// An empty monostate becomes JSON null; any other alternative goes through nlohmann's own
// conversion of the type it holds.
nlohmann::ordered_json JsonOf(const ui::PanelValue& value) {
  return std::visit(
      [](const auto& held) -> nlohmann::ordered_json {
        if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>) {
          return nullptr;
        } else {
          return held;
        }
      },
      value);
}

// The panel's texts, each followed by the typed value its field has, if any.
void PrintJson(const RecordingHeader& header, std::ostream& out) {
  // The texts are computed once; ordered_json keeps insertion order, so the keys come out in the
  // panel's reading order.
  const ui::PanelTexts info = ui::PanelTextsOf(header);
  nlohmann::ordered_json json;
  for (const ui::PanelFieldRow& field : ui::kPanelFields) {
    json[std::string(field.json_key)] = info.Text(field.field);
    // A field with a typed_key gets two keys, its text and its typed value, side by side.
    if (!field.typed_key.empty()) json[std::string(field.typed_key)] = JsonOf(ui::TypedValueOf(field.field, header));
  }
  json["header_block_count"] = header.HeaderBlockCount;
  json["layout_code"] = header.LayoutCode();
  json["channels"] = nlohmann::ordered_json::array();
  // Each channel entry derives both range_per_div and unit from the same range text, so the three
  // always agree with what the panel shows.
  for (int row = 0; row < info.channel_rows; ++row) {
    const std::string& range = info.RangeText[row];
    json["channels"].push_back({{"label", info.ChannelLabel[row]},
                                {"range", range},
                                {"range_per_div", LenientNumberParse(range)},
                                {"unit", RangeUnit(range)}});
  }
  // Texts come from the file's bytes: a byte that is no UTF-8 must not stop the output.
  out << json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

int RunInfo(const InfoOptions& options, CommandContext& context) {
  // Only the header is read; a failure goes to ReportError, which with --json also puts an error
  // object on standard output.
  const auto read = ReadRecordingHeader(platform::PathFromUtf8(options.file));
  if (!read) return ReportError(read.error(), options.json, context);
  if (options.json) {
    PrintJson(*read, context.out);
  } else {
    PrintPanel(ui::PanelTextsOf(*read), context.out);
  }
  return kExitOk;
}

}  // namespace

void AddInfoCommand(CLI::App& app, CommandContext& context) {
  // CLI11 writes into the members of this object, and the callback's copy of the pointer keeps it
  // alive after AddInfoCommand returns.
  auto options = std::make_shared<InfoOptions>();
  CLI::App* command = app.add_subcommand("info", "Show the recording information of one MEM file");
  command->footer(
      "Shows what the window's information and channel panels show for the file, reading its header and "
      "channel blocks only. Exit status 1 when the file cannot be opened, is not a recording of a supported "
      "recorder, or its values cannot be computed.");
  command->add_flag("--json", options->json, "Print one JSON object instead of the panel's lines");
  command->add_option("FILE", options->file, "The MEM file")->required();
  // The result is stored in context.exit_code, because a CLI11 callback returns nothing.
  command->callback([options, &context] { context.exit_code = RunInfo(*options, context); });
}

}  // namespace memmerge::cli
