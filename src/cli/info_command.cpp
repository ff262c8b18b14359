// memmerge info: what the window's information and channel panels show for one file.
#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_lines.h"
#include "memfile/platform/platform.h"
#include "memfile/recording_header.h"
#include "ui/panel_texts.h"

namespace memmerge::cli {
namespace {

struct InfoOptions {
  std::string file;
  bool json = false;
};

// One line per value, in the panel's reading order, with its captions and units.
void PrintPanel(const ui::PanelTexts& info, std::ostream& out) {
  const auto line = [&](const char* caption, const std::string& value, const char* unit = "") {
    out << caption << ": " << value << (*unit != '\0' ? " " : "") << unit << "\n";
  };
  line("測定器形式", info.Model);
  line("測定年月日", info.StartDateText);
  line("測定開始時間", info.StartTimeText);
  line("時間軸(/DIV)", info.TimePerDiv);
  line("記録長  DIV", info.RecordLengthDiv);
  line("ﾃﾞｰﾀ数 (/DIV) 時間", info.SamplesPerDiv);
  line("ﾃﾞｰﾀ数 (/DIV) 電圧", info.CountsPerDiv);
  line("全ｻﾝﾌﾟﾙ数", info.TotalSamples, "回");
  line("ｻﾝﾌﾟﾘﾝｸﾞ周期", info.SamplingRateKHz, "kHz");
  line("ﾌﾟﾘﾄﾘｶﾞ", info.PretriggerPercent, "％");
  line("記録時間", info.RecordTimeMs, "ms");
  out << "入力レンジ(/DIV)\n";
  for (int row = 0; row < info.channel_rows; ++row) {
    out << "  " << info.ChannelLabel[row] << ": " << info.RangeText[row] << "\n";
  }
}

void PrintJson(const RecordingHeader& header, std::ostream& out) {
  const ui::PanelTexts info = ui::PanelTextsOf(header);
  nlohmann::ordered_json json;
  json["model"] = info.Model;
  json["start_date"] = info.StartDateText;
  json["start_time"] = info.StartTimeText;
  json["time_per_div"] = info.TimePerDiv;
  json["record_length_div"] = info.RecordLengthDiv;
  json["samples_per_div"] = info.SamplesPerDiv;
  json["counts_per_div"] = info.CountsPerDiv;
  json["total_samples"] = info.TotalSamples;
  json["sampling_rate_khz"] = info.SamplingRateKHz;
  json["pretrigger_percent"] = info.PretriggerPercent;
  json["record_time_ms"] = info.RecordTimeMs;
  json["header_block_count"] = header.HeaderBlockCount;
  json["layout_code"] = header.LayoutCode();
  json["channels"] = nlohmann::ordered_json::array();
  for (int row = 0; row < info.channel_rows; ++row) {
    json["channels"].push_back({{"label", info.ChannelLabel[row]}, {"range", info.RangeText[row]}});
  }
  // Texts come from the file's bytes: a byte that is no UTF-8 must not stop the output.
  out << json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

int RunInfo(const InfoOptions& options, CommandContext& context) {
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
  auto options = std::make_shared<InfoOptions>();
  CLI::App* command = app.add_subcommand("info", "Show the recording information of one MEM file");
  command->footer(
      "Shows what the window's information and channel panels show for the file, reading its header and "
      "channel blocks only. Exit status 1 when the file cannot be opened, is not a recording of a supported "
      "recorder, or its values cannot be computed.");
  command->add_flag("--json", options->json, "Print one JSON object instead of the panel's lines");
  command->add_option("FILE", options->file, "The MEM file")->required();
  command->callback([options, &context] { context.exit_code = RunInfo(*options, context); });
}

}  // namespace memmerge::cli
