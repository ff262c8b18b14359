// memmerge merge: one run of the start button, with the settings given on the command line.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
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
#include "merge/set_preview.h"
#include "merge/set_run.h"

namespace memmerge::cli {
namespace {

// The dry run's last line; a run of several slave directories also counts its incomplete
// sets in JSON.
void PrintDryRunSummary(int planned, int would_fail, int without_partner, std::optional<int> incomplete,
                        int slaves_untaken, bool json, CommandContext& context) {
  // The text summary has no incomplete count; only the JSON line can carry it.
  if (!json) {
    context.out << English(Msg(MessageId::DryRunSummary, planned, would_fail, without_partner, slaves_untaken)) << "\n";
    return;
  }
  nlohmann::ordered_json line = {{"event", "summary"},
                                 {"dry_run", true},
                                 {"planned", planned},
                                 {"would_fail", would_fail},
                                 {"without_partner", without_partner}};
  // PrintSetPlan passes a count and PrintPlan passes nullopt, so a pair run's summary has no
  // incomplete key at all.
  if (incomplete) line["incomplete"] = *incomplete;
  // Set after incomplete so that, in ordered_json, incomplete comes before slaves_untaken.
  line["slaves_untaken"] = slaves_untaken;
  PrintJsonLine(line, context.out);
}

// Filled by CLI11 and turned into MergeSettings by RunMergeCommand; the defaults here are the
// values shown in the help.
struct MergeOptions {
  std::string master;
  // Their order fixes the numbering K used by every "K:VALUE" option and by --invert-slave.
  std::vector<std::string> slaves;  // one or more, in the order given
  std::string output_prefix = DefaultOutputPrefix();
  // Kept as text and checked by ToleranceValue; SecondsOf converts it once parsing has succeeded.
  std::string tolerance = "5";
  bool delete_sources = false;
  std::string invert_master;
  // All values are kept, so SlaveInversions can catch a slave given twice.
  std::vector<std::string> invert_slave;  // "LIST" for the first slave, or "K:LIST"
  bool dry_run = false;
  bool json = false;
  // Each "VALUE" for the first slave, or "K:VALUE" for slave K.
  std::vector<std::string> delay;     // seconds
  // Checked by PartsPerMillionValue after any K: prefix.
  std::vector<std::string> drift;     // ppm
  // Each is checked by ReferenceLabelsOf, which wants exactly one "=" with a non-empty label on
  // both sides.
  std::vector<std::string> align_on;  // CHM=CHS
  // Any text but "sinc" becomes linear interpolation; ResamplingValue limits what can arrive.
  std::string resample = "linear";
};

// Only blanks are stripped, not tabs; an all-blank text gives "". Example: "  ch1 " gives first 2
// and last 4, so substr(2, 3) is "ch1".
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "ch1=ch3": the master's channel label, then the slave's.
Result<ReferenceLabels> ReferenceLabelsOf(const std::string& text) {
  // Exactly one "=" is required, so "a=b=c" is rejected. Example: " ch1 = ch3 " gives master "ch1"
  // and slave "ch3".
  const auto equals = text.find('=');
  if (equals != std::string::npos && text.find('=', equals + 1) == std::string::npos) {
    ReferenceLabels labels{Trimmed(text.substr(0, equals)), Trimmed(text.substr(equals + 1))};
    if (!labels.master.empty() && !labels.slave.empty()) return labels;
  }
  return MakeError(ErrorKind::Usage, Msg(MessageId::AlignOnForm, text));
}

// A value of an option that is given per slave: "K:VALUE" is slave K's (1-based, in the
// order of --slave), a plain VALUE the first slave's.
struct SlaveValue {
  // 0-based, unlike the 1-based K typed on the command line.
  std::size_t slave = 0;  // 0-based
  std::string value;
};

// Where the slave number of a "K:VALUE" ends: the colon after leading digits, if any.
std::size_t SlavePrefixEnd(const std::string& text) {
  // A colon at the start gives npos, so ":5" is taken whole as a plain value.
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return std::string::npos;
  // The first non-digit must be the colon itself. "2:0.5" gives 1, while "-1:x" gives npos because
  // "-" comes first; that text is then a plain value for the first slave.
  return text.find_first_not_of("0123456789") == colon ? colon : std::string::npos;
}

Result<SlaveValue> SlaveValueOf(const std::string& text, const char* option, std::size_t slaves) {
  const auto colon = SlavePrefixEnd(text);
  // Without a "K:" prefix the whole text is the first slave's value.
  if (colon == std::string::npos) return SlaveValue{0, text};
  const std::string number = text.substr(0, colon);
  std::size_t k = 0;
  // from_chars fails on numbers too large for size_t; any K outside 1 to slaves is an error too.
  // Example: "3:1e-3" with two slaves gives NotASlaveNumber.
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), k);
  if (error != std::errc() || end != number.data() + number.size() || k < 1 || k > slaves) {
    return MakeError(ErrorKind::Usage, Msg(MessageId::NotASlaveNumber, option, number, static_cast<int>(slaves)));
  }
  // K is turned into a 0-based index, and the value is whatever follows the colon.
  return SlaveValue{k - 1, text.substr(colon + 1)};
}

// The check of an option's value, past a "K:" in front of it.
CLI::Validator PerSlave(CLI::Validator check) {
  // CLI11 validators return an empty string on success and a message otherwise. The check runs on
  // a copy, so the option keeps its "K:" prefix for SlaveValueOf to read later.
  return CLI::Validator(
      [check](std::string& text) -> std::string {
        const auto colon = SlavePrefixEnd(text);
        std::string value = colon == std::string::npos ? text : text.substr(colon + 1);
        return check(value);
      },
      check.get_description());
}

// Each slave's value of an option given per slave; a slave given twice is a usage error.
Result<std::vector<std::optional<std::string>>> PerSlaveValues(const std::vector<std::string>& texts,
                                                               const char* option, std::size_t slaves) {
  // One slot per slave; a slot left empty means the option was not given for that slave.
  std::vector<std::optional<std::string>> values(slaves);
  for (const std::string& text : texts) {
    auto value = SlaveValueOf(text, option, slaves);
    if (!value) return value.error();
    // "0.1" and "1:0.2" both land in slot 0, so giving both is a usage error.
    if (values[value->slave]) {
      return MakeError(ErrorKind::Usage,
                       Msg(MessageId::SlaveInvertedTwice, option, static_cast<int>(value->slave + 1)));
    }
    values[value->slave] = value->value;
  }
  return values;
}

// The placement options into the settings: per slave a correction given, or the channels
// to measure it from; the interpolation for every slave.
Status PlacementOf(const MergeOptions& options, MergeSettings& settings) {
  // At least one slot, so the front() calls below always have an element.
  const std::size_t slaves = std::max<std::size_t>(options.slaves.size(), 1);
  const auto delays = PerSlaveValues(options.delay, "--delay", slaves);
  if (!delays) return delays.error();
  const auto drifts = PerSlaveValues(options.drift, "--drift", slaves);
  if (!drifts) return drifts.error();
  const auto references = PerSlaveValues(options.align_on, "--align-on", slaves);
  if (!references) return references.error();
  std::vector<SlaveCorrection> corrections(slaves);
  for (std::size_t k = 0; k < slaves; ++k) {
    const auto& delay = (*delays)[k];
    const auto& drift = (*drifts)[k];
    const auto& reference = (*references)[k];
    // A slave is placed either by a given delay and drift or by a measurement, never both; --drift
    // alone with --align-on for the same slave is also refused.
    if ((delay || drift) && reference) {
      return MakeError(ErrorKind::Usage, Msg(MessageId::CorrectionGivenAndMeasured));
    }
    if (delay || drift) {
      // A missing half becomes 0.0. Example: "--delay 0.001" alone gives delay 0.001 s and drift
      // 0.
      corrections[k].correction = TimeCorrection{delay ? SecondsOf(*delay) : 0.0, drift ? SecondsOf(*drift) : 0.0};
    }
    if (reference) {
      auto labels = ReferenceLabelsOf(*reference);
      if (!labels) return labels.error();
      corrections[k].align_on_labels = *labels;
    }
  }
  // Every slave of the run shares one interpolation.
  settings.resampling = options.resample == "sinc" ? Resampling::Sinc : Resampling::Linear;
  // The first slave's placement fills the pair fields of the settings; the remaining slaves go to
  // later_slaves_corrections in --slave order.
  settings.correction = corrections.front().correction;
  settings.align_on_labels = corrections.front().align_on_labels;
  settings.later_slaves_corrections.assign(corrections.begin() + 1, corrections.end());
  return {};
}

// The format must take exactly one double; a result longer than 63 characters is cut off by
// snprintf.
std::string Figure(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// ", delay 2.5e-05 s, drift 30 ppm" and what a measurement said, for a pair placed by a
// correction; nothing otherwise.
std::string CorrectionText(const std::optional<TimeCorrection>& correction,
                           const std::optional<MeasuredAlignment>& alignment) {
  // A pair not placed by a correction adds nothing. A measurement's figures are only printed when
  // a correction exists too.
  if (!correction) return "";
  // Example: a delay of 0.000025 s prints as "2.5e-05" with %.9g.
  std::string text = ", delay " + Figure("%.9g", correction->delay_seconds) + " s, drift " +
                     Figure("%.6g", correction->drift_ppm) + " ppm";
  if (alignment) {
    text += ", correlation " + Figure("%.4f", alignment->correlation) + ", residual " +
            Figure("%.4f", alignment->residual_master_samples) + " master samples";
  }
  return text;
}

void AddCorrectionJson(const std::optional<TimeCorrection>& correction,
                       const std::optional<MeasuredAlignment>& alignment, nlohmann::ordered_json& line) {
  // Same rule as CorrectionText: no keys without a correction, and correlation and residual only
  // where a measurement produced them.
  if (!correction) return;
  line["delay_seconds"] = correction->delay_seconds;
  line["drift_ppm"] = correction->drift_ppm;
  if (!alignment) return;
  line["correlation"] = alignment->correlation;
  line["residual_master_samples"] = alignment->residual_master_samples;
}

std::optional<MeasuredAlignment> AlignmentOf(const std::vector<std::optional<MeasuredAlignment>>& alignments,
                                             std::size_t k) {
  // The alignments may be shorter than the corrections; an index past their end reads as no
  // measurement.
  return k < alignments.size() ? alignments[k] : std::nullopt;
}

bool AnyCorrection(const std::vector<std::optional<TimeCorrection>>& corrections) {
  return std::any_of(corrections.begin(), corrections.end(), [](const auto& c) { return c.has_value(); });
}

// A set's figures: "; slave 2 delay 1e-05 s, drift 0 ppm" for each slave placed by a
// correction.
std::string SetCorrectionText(const std::vector<std::optional<TimeCorrection>>& corrections,
                              const std::vector<std::optional<MeasuredAlignment>>& alignments) {
  std::string text;
  // Slaves without a correction are skipped, but the numbering stays k + 1, so the text can jump,
  // for example from "; slave 1" to "; slave 3".
  for (std::size_t k = 0; k < corrections.size(); ++k) {
    if (!corrections[k]) continue;
    text += "; slave " + std::to_string(k + 1) + CorrectionText(corrections[k], AlignmentOf(alignments, k));
  }
  return text;
}

// A set's figures in JSON: the first slave's flat, as a pair's, and when any slave has a
// correction "corrections", one object per slave in order, with its file and, where it
// is placed by a correction, its figures.
void AddSetCorrectionJson(const std::vector<std::string>& slave_names,
                          const std::vector<std::optional<TimeCorrection>>& corrections,
                          const std::vector<std::optional<MeasuredAlignment>>& alignments,
                          nlohmann::ordered_json& line) {
  // No correction at all leaves the line as it is; otherwise the first slave's figures go flat at
  // top level, as on a pair's line.
  if (!AnyCorrection(corrections)) return;
  AddCorrectionJson(corrections.front(), AlignmentOf(alignments, 0), line);
  nlohmann::ordered_json each = nlohmann::ordered_json::array();
  for (std::size_t k = 0; k < corrections.size(); ++k) {
    // Every slave gets an entry, even one without a correction, which then holds only its file
    // name; a missing name becomes "".
    nlohmann::ordered_json slave = {{"slave", k < slave_names.size() ? slave_names[k] : std::string()}};
    AddCorrectionJson(corrections[k], AlignmentOf(alignments, k), slave);
    each.push_back(slave);
  }
  line["corrections"] = each;
}

// "1,3" -> channels 0 and 2. Positions count among the side's active channels; the list
// is checked by ListValue, so that no item is empty. Blanks around a position are no
// part of it; anything but decimal digits is.
Result<ChannelSet> ParsePositions(const std::string& list, const std::string& option) {
  // An empty option gives an empty set: nothing is inverted.
  ChannelSet channels;
  if (list.empty()) return channels;
  std::stringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) {
    const auto first = item.find_first_not_of(' ');
    // Example: " 3 " becomes "3"; an all-blank item becomes "" and is rejected below.
    const std::string digits =
        first == std::string::npos ? "" : item.substr(first, item.find_last_not_of(' ') - first + 1);
    int position = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), position);
    // The digit test refuses signs and inner blanks such as "-1" or "1 2", which from_chars alone
    // would read in part; the range is 1 to kChannelSlots.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || error != std::errc() ||
        end != digits.data() + digits.size() || position < 1 || position > kChannelSlots) {
      return MakeError(ErrorKind::Usage, Msg(MessageId::NotAChannelPosition, option, item));
    }
    // Example: "1,3,1" fails on the second 1 with ChannelPositionTwice.
    if (channels.test(static_cast<std::size_t>(position - 1))) {
      return MakeError(ErrorKind::Usage, Msg(MessageId::ChannelPositionTwice, option, position));
    }
    // Position 1 sets bit 0, so "1,3" gives bits 0 and 2.
    channels.set(static_cast<std::size_t>(position - 1));
  }
  return channels;
}

// The channels to invert of each slave, from the --invert-slave values: "LIST" is the
// first slave's, "K:LIST" slave K's (1-based, in the order of --slave).
Result<std::vector<ChannelSet>> SlaveInversions(const std::vector<std::string>& values, std::size_t slaves) {
  // Sized at least 1, so front() is valid even without slaves; given records which slaves already
  // have a list.
  std::vector<ChannelSet> inverted(std::max<std::size_t>(slaves, 1));
  std::vector<bool> given(inverted.size(), false);
  for (const std::string& value : values) {
    // 1-based here, unlike SlaveValue; a value without a colon belongs to slave 1.
    std::size_t slave = 1;
    std::string list = value;
    // Any colon splits the text, so unlike SlavePrefixEnd, "x:1" is an error rather than a plain
    // list. Example: "2:1,3" inverts channels 0 and 2 of slave 2.
    if (const auto colon = value.find(':'); colon != std::string::npos) {
      const std::string number = value.substr(0, colon);
      std::size_t k = 0;
      const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), k);
      if (number.empty() || error != std::errc() || end != number.data() + number.size() || k < 1 ||
          k > inverted.size()) {
        return MakeError(ErrorKind::Usage,
                         Msg(MessageId::NotASlaveNumber, "--invert-slave", number, static_cast<int>(inverted.size())));
      }
      slave = k;
      list = value.substr(colon + 1);
      // "2:" names a slave but gives no channels.
      if (list.empty()) return MakeError(ErrorKind::Usage, Msg(MessageId::OptionListEmptyItem, value));
    }
    // Example: "1,2" and "1:3" both name slave 1, so the second is refused.
    if (given[slave - 1]) {
      return MakeError(ErrorKind::Usage, Msg(MessageId::SlaveInvertedTwice, "--invert-slave", static_cast<int>(slave)));
    }
    given[slave - 1] = true;
    auto channels = ParsePositions(list, "--invert-slave");
    if (!channels) return channels.error();
    inverted[slave - 1] = *channels;
  }
  return inverted;
}

// CLI11's own check reads the text in the system's code page; a directory named in
// Japanese must be found on Windows too. The texts are CLI11's.
const CLI::Validator kExistingDirectory(
    [](std::string& text) -> std::string {
      // The error_code form of status does not throw; a path that cannot be examined counts as not
      // existing.
      std::error_code error;
      const auto status = std::filesystem::status(platform::PathFromUtf8(text), error);
      if (!std::filesystem::exists(status)) return "Directory does not exist: " + text;
      if (!std::filesystem::is_directory(status)) return "Directory is actually a file: " + text;
      // An empty message tells CLI11 the value passed.
      return {};
    },
    "DIR", "DIR");

// "M + S" for a pair, "M + S1 + S2" for a set.
std::string Sources(const PairReport& report) {
  // A pair's report leaves slave_names empty and uses slave_name.
  std::string text = report.master_name;
  if (report.slave_names.empty()) return text + " + " + report.slave_name;
  for (const std::string& slave : report.slave_names) text += " + " + slave;
  return text;
}

// "aligned" for a pair; for a set one word per slave.
std::string Cases(const PairReport& report) {
  // A pair gives one word from aligned; a set gives one word per slave, joined by ", ", for
  // example "aligned, resampled".
  if (report.slaves_aligned.empty()) return report.aligned ? "aligned" : "resampled";
  std::string text;
  for (bool aligned : report.slaves_aligned)
    text += std::string(text.empty() ? "" : ", ") + (aligned ? "aligned" : "resampled");
  return text;
}

std::string DirectoryList(const std::vector<std::filesystem::path>& directories) {
  std::string text;
  // Joins the display paths with ", " and no trailing separator.
  for (const auto& directory : directories) text += (text.empty() ? "" : ", ") + DisplayPath(directory);
  return text;
}

// Prints each pair as it ends: merged lines on standard output, failures and warnings
// on standard error; with --json one JSON line each on standard output instead, the
// texts still on standard error.
class PrintingObserver final : public RunObserver {
 public:
  // Holds a reference to the context, which must outlive the observer.
  PrintingObserver(CommandContext& context, bool json) : context_(context), json_(json) {}

  void PairFinished(const PairReport& report) override {
    if (json_) {
      // slave always holds a single name (for a set, the first slave's); the full list is added
      // only for sets.
      nlohmann::ordered_json line = {{"event", report.merged() ? "merged" : "failed"},
                                     {"master", report.master_name},
                                     {"slave", report.slave_name}};
      if (!report.slave_names.empty()) line["slaves"] = report.slave_names;
      line["output"] = DisplayPath(report.output_path);
      // A merged line carries the placement figures; a failed line carries the error object
      // instead.
      if (report.merged()) {
        line["aligned"] = report.aligned;
        if (report.slave_names.empty()) {
          // An empty slave_names means the report is for a pair, not a set.
          AddCorrectionJson(report.correction, report.alignment, line);
        } else {
          AddSetCorrectionJson(report.slave_names, report.slave_corrections, report.slave_alignments, line);
        }
      } else {
        line["error"] = ErrorJson(report.outcome.error());
      }
      PrintJsonLine(line, context_.out);
    } else if (report.merged()) {
      context_.out << "merged  " << Sources(report) << " -> " << DisplayPath(report.output_path) << " ("
                   << Cases(report)
                   << (report.slave_names.empty()
                           ? CorrectionText(report.correction, report.alignment)
                           : SetCorrectionText(report.slave_corrections, report.slave_alignments))
                   << ")\n";
    }
    // In both modes a failure's English text also reaches standard error, so a JSON run shows it
    // twice, once on each stream.
    if (!report.merged()) {
      context_.err << "failed  " << Sources(report) << ": " << EnglishText(report.outcome.error()) << "\n";
    }
  }
  // Called for a set master that has partners in some slave directories but not in the ones
  // listed.
  void MasterIncomplete(const std::string& master_name,
                        const std::vector<std::filesystem::path>& directories) override {
    if (json_) {
      nlohmann::ordered_json names = nlohmann::ordered_json::array();
      for (const auto& directory : directories) names.push_back(DisplayPath(directory));
      PrintJsonLine({{"event", "incomplete"}, {"master", master_name}, {"directories", names}}, context_.out);
      return;
    }
    context_.out << "incomplete  " << master_name << ": no partner in " << DirectoryList(directories) << "\n";
  }
  void SourceDeleted(const std::filesystem::path& path) override {
    if (json_) {
      PrintJsonLine({{"event", "deleted"}, {"path", DisplayPath(path)}}, context_.out);
      return;
    }
    context_.out << "deleted " << DisplayPath(path) << "\n";
  }
  // The failure is only printed as a warning; the observer changes no count or exit status.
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
    // A master without a partner gets its own line and no output path.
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
      // case and error are both always present, and exactly one is null: a pair that would fail
      // has case null and an error object.
      line["case"] =
          pair.outcome ? nlohmann::ordered_json(pair.aligned ? "aligned" : "resampled") : nlohmann::ordered_json();
      line["error"] = pair.outcome ? nlohmann::ordered_json() : ErrorJson(pair.outcome.error());
      // Figures only for a pair that would succeed.
      if (pair.outcome) AddCorrectionJson(pair.correction, pair.alignment, line);
      PrintJsonLine(line, context.out);
      continue;
    }
    context.out << "plan    " << master.master_name << " + " << pair.slave_name << " -> "
                << DisplayPath(pair.output_path);
    if (!pair.outcome) {
      context.out << " would fail: " << EnglishText(pair.outcome.error()) << "\n";
      continue;
    }
    // Example: 3 prints "slave started 3 s later" and -2 prints "slave started 2 s earlier".
    const std::int64_t difference = pair.start_difference_seconds;
    const std::string start = difference == 0  ? "started in the same second"
                              : difference > 0 ? "slave started " + std::to_string(difference) + " s later"
                                               : "slave started " + std::to_string(-difference) + " s earlier";
    context.out << " (" << (pair.aligned ? "aligned" : "resampled") << ", " << start
                << (pair.replaces_existing ? ", replaces an existing file" : "")
                << CorrectionText(pair.correction, pair.alignment) << ")\n";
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
  PrintDryRunSummary(preview.planned(), preview.would_fail(), preview.without_partner(), std::nullopt,
                     static_cast<int>(preview.slaves_untaken.size()), json, context);
  // A dry run exits 1 when any planned pair would fail, although it writes nothing.
  return preview.would_fail() == 0 ? kExitOk : kExitFailure;
}

// The plan of a run with several slave directories, as PrintPlan words a pair's.
int PrintSetPlan(const SetRunPreview& preview, bool json, CommandContext& context) {
  for (const PlannedSetMaster& master : preview.masters) {
    if (!master.set) {
      // Fewer directories without a partner than there are slave directories means some directory
      // did have one. Example: with three slave directories, one missing gives "incomplete" and
      // three missing give "alone".
      if (master.incomplete.size() < preview.slave_directories) {
        if (json) {
          nlohmann::ordered_json names = nlohmann::ordered_json::array();
          for (const auto& directory : master.incomplete) names.push_back(DisplayPath(directory));
          PrintJsonLine({{"event", "incomplete"}, {"master", master.master_name}, {"directories", names}}, context.out);
        } else {
          context.out << "incomplete  " << master.master_name << ": no partner in " << DirectoryList(master.incomplete)
                      << "\n";
        }
      } else if (json) {
        PrintJsonLine({{"event", "no_partner"}, {"master", master.master_name}}, context.out);
      } else {
        context.out << "alone   " << master.master_name << " (no partner)\n";
      }
      continue;
    }
    const PlannedSet& set = *master.set;
    // A PairReport built only so that Sources and Cases word the set's text line as they word a
    // run's lines.
    PairReport names{master.master_name, set.slave_names.front(), set.output_path};
    names.slave_names = set.slave_names;
    names.slaves_aligned = set.aligned;
    if (json) {
      nlohmann::ordered_json line = {{"event", "planned"},
                                     {"master", master.master_name},
                                     {"slave", set.slave_names.front()},
                                     {"slaves", set.slave_names},
                                     {"output", DisplayPath(set.output_path)},
                                     {"start_difference_seconds", set.start_difference_seconds.front()},
                                     {"start_differences_seconds", set.start_difference_seconds},
                                     {"replaces_existing", set.replaces_existing}};
      if (set.outcome) {
        nlohmann::ordered_json cases = nlohmann::ordered_json::array();
        for (bool aligned : set.aligned) cases.push_back(aligned ? "aligned" : "resampled");
        // As with start_difference_seconds, case is the first slave's and cases holds all; both
        // are null when the set would fail.
        line["case"] = cases.front();
        line["cases"] = cases;
      } else {
        line["case"] = nlohmann::ordered_json();
        line["cases"] = nlohmann::ordered_json();
      }
      line["error"] = set.outcome ? nlohmann::ordered_json() : ErrorJson(set.outcome.error());
      if (set.outcome) AddSetCorrectionJson(set.slave_names, set.corrections, set.alignments, line);
      PrintJsonLine(line, context.out);
      continue;
    }
    context.out << "plan    " << Sources(names) << " -> " << DisplayPath(set.output_path);
    if (!set.outcome) {
      context.out << " would fail: " << EnglishText(set.outcome.error()) << "\n";
      continue;
    }
    context.out << " (" << Cases(names) << (set.replaces_existing ? ", replaces an existing file" : "")
                << SetCorrectionText(set.corrections, set.alignments) << ")\n";
  }
  for (const PlannedSlave& slave : preview.slaves_untaken) {
    if (json) {
      PrintJsonLine(
          {{"event", "slave_untaken"}, {"slave", slave.slave_name}, {"directory", DisplayPath(slave.directory)}},
          context.out);
    } else {
      context.out << "unused  " << slave.slave_name << " in " << DisplayPath(slave.directory)
                  << " (slave, no set takes it)\n";
    }
  }
  for (const PlannedSlave& shared : preview.slaves_shared) {
    if (json) {
      PrintJsonLine({{"event", "slave_shared"},
                     {"slave", shared.slave_name},
                     {"directory", DisplayPath(shared.directory)},
                     {"masters", shared.sets}},
                    context.out);
    } else {
      context.out << "shared  " << English(Msg(MessageId::SlaveTakenSeveralTimes, shared.slave_name, shared.sets))
                  << "\n";
    }
  }
  // Unlike PrintPlan, the incomplete count is passed, so the JSON summary carries it.
  PrintDryRunSummary(preview.planned(), preview.would_fail(), preview.without_partner(), preview.incomplete(),
                     static_cast<int>(preview.slaves_untaken.size()), json, context);
  return preview.would_fail() == 0 ? kExitOk : kExitFailure;
}

int RunMergeCommand(const MergeOptions& options, CommandContext& context) {
  MergeSettings settings;
  // The window's box reads any text as its leading number ("abc" as 0); a command line
  // is checked instead (ToleranceValue), so that a typing error pairs nothing by surprise.
  settings.tolerance_seconds = SecondsOf(options.tolerance);
  settings.output_prefix = options.output_prefix;
  settings.delete_sources = options.delete_sources;
  // Checked before any directory is read, so an over-long command line fails at once.
  if (options.slaves.size() > kMaxSlaveDirectories) {
    return ReportError(MakeError(ErrorKind::Usage, Msg(MessageId::TooManySlaveDirectories, kMaxSlaveDirectories)),
                       options.json, context);
  }
  // Every option error is reported before any catalogue is built.
  const auto master_channels = ParsePositions(options.invert_master, "--invert-master");
  if (!master_channels) return ReportError(master_channels.error(), options.json, context);
  const auto slave_channels = SlaveInversions(options.invert_slave, options.slaves.size());
  if (!slave_channels) return ReportError(slave_channels.error(), options.json, context);
  // Master and first slave share the pair's inversion field; later slaves' sets follow in --slave
  // order.
  settings.inverted = {*master_channels, slave_channels->front()};
  settings.later_slaves_inverted.assign(slave_channels->begin() + 1, slave_channels->end());
  if (auto placement = PlacementOf(options, settings); !placement) {
    return ReportError(placement.error(), options.json, context);
  }

  std::vector<RunSide> sides;
  // Master first, so sides[0] is always the master's catalogue; the pointers stay valid because
  // options outlives this function.
  std::vector<const std::string*> directories = {&options.master};
  for (const std::string& slave : options.slaves) directories.push_back(&slave);
  for (const std::string* text : directories) {
    const std::filesystem::path directory = platform::PathFromUtf8(*text);
    // The first directory whose catalogue cannot be built ends the command before anything is
    // merged.
    auto build = BuildCatalogue(directory);
    if (!build) {
      return ReportError(build.error(), options.json, context);
    }
    // A file the catalogue cannot stamp pairs with nothing but another such file;
    // without a word the user would not learn why it was left out.
    for (const CatalogueFileReport& file : build->files) {
      // Each unstamped file warns in both modes: a JSON line on standard output with --json, and
      // the text on standard error always.
      if (!file.unstamped) continue;
      if (options.json) PrintJsonLine(WarningJson(*file.unstamped), context.out);
      context.err << "memmerge: warning: " << EnglishText(*file.unstamped) << "\n";
    }
    sides.push_back(RunSide{std::move(build->catalogue), directory});
  }

  PrintingObserver observer(context, options.json);
  RunSummary summary;
  // Exactly one slave takes the pair path; two or more take the set path.
  if (sides.size() == 2) {
    // The moved-from elements of sides are not read again.
    const std::array<RunSide, 2> pair = {std::move(sides[0]), std::move(sides[1])};
    if (options.dry_run) return PrintPlan(PreviewRun(settings, pair), options.json, context);
    summary = RunMerge(settings, pair, observer);
  } else {
    // Everything but the master is moved out; sides[0] stays in place for the set calls.
    const std::vector<RunSide> slaves(std::make_move_iterator(sides.begin() + 1), std::make_move_iterator(sides.end()));
    // A dry run returns its plan before the observer is ever used.
    if (options.dry_run) return PrintSetPlan(PreviewSetRun(settings, sides[0], slaves), options.json, context);
    summary = RunSetMerge(settings, sides[0], slaves, observer);
  }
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
  // Masters without a partner do not fail the command; only a failed pair does.
  return summary.failed == 0 ? kExitOk : kExitFailure;
}

}  // namespace

void AddMergeCommand(CLI::App& app, CommandContext& context) {
  // Shared between CLI11's bindings and the callback, which keeps it alive after this function
  // returns.
  auto options = std::make_shared<MergeOptions>();
  CLI::App* command = app.add_subcommand("merge", "Merge every master recording with its slave partner");
  command->footer(
      "Pairs each master file with a slave file whose recording start differs by no more than the tolerance, "
      "in start-time order, and writes one merged file per pair to the output prefix immediately followed by "
      "the master file's name. Prints one line per pair and a summary. Exit status 1 when any pair failed.");
  command->add_option("--master", options->master, "Directory of the master recorder's MEM files")
      ->required()
      ->check(kExistingDirectory);
  // Each occurrence takes one value and every occurrence is kept in order, so repeating --slave
  // adds slave directories numbered from 1.
  command
      ->add_option("--slave", options->slaves,
                   "Directory of a slave recorder's MEM files; give it again for up to 15 slave directories, each "
                   "master file then merged with a partner of every one in one output")
      ->required()
      ->expected(1)
      ->take_all()
      ->check(kExistingDirectory);
  command
      ->add_option("--output-prefix", options->output_prefix,
                   "Text put in front of the master file's name to form the output path")
      ->capture_default_str();
  // ToleranceValue refuses text that is not a number 0 or more; capture_default_str shows "5" in
  // the help.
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
                   "Comma-separated positions (1-based, among active channels) of slave channels to invert; "
                   "K:LIST for slave K (1-based, the order of --slave), a plain LIST is the first slave's")
      ->expected(1)
      ->take_all()
      ->check(ListValue());
  command->add_flag("--dry-run", options->dry_run,
                    "Print the pairing plan (partners, start-time differences, aligned or resampled, outputs) and "
                    "write, rename or delete nothing");
  command->add_flag("--json", options->json, "Print one JSON object per line instead of the text lines");
  // PerSlave lets SecondsValue see only the part after a "K:" prefix.
  command
      ->add_option("--delay", options->delay,
                   "Seconds the slave's trigger point came after the master's (negative: before), applied to every "
                   "pair: the slave is placed by its time; K:SECONDS for slave K (1-based, the order of --slave), a "
                   "plain value is the first slave's")
      ->expected(1)
      ->take_all()
      ->check(PerSlave(SecondsValue()));
  command
      ->add_option("--drift", options->drift,
                   "Parts per million the slave's clock runs fast (negative: slow), applied to every pair; K:PPM "
                   "for slave K")
      ->expected(1)
      ->take_all()
      ->check(PerSlave(PartsPerMillionValue()));
  // NonEmptyValue only refuses an empty value; the CHM=CHS form is checked later by
  // ReferenceLabelsOf.
  command
      ->add_option("--align-on", options->align_on,
                   "CHM=CHS: channel labels (as export --channels takes them) of one signal wired to both recorders; "
                   "each pair's delay and drift are measured from them and applied; K:CHM=CHS for slave K, CHM "
                   "always a channel of the master's own recordings")
      ->expected(1)
      ->take_all()
      ->check(PerSlave(NonEmptyValue()));
  command
      ->add_option("--resample", options->resample,
                   "Interpolation of the slave between its samples: linear (as recorders were always merged) or sinc "
                   "(band-limited)")
      ->capture_default_str()
      ->check(ResamplingValue());
  // The exit code is stored in context, because a CLI11 callback returns nothing.
  command->callback([options, &context] { context.exit_code = RunMergeCommand(*options, context); });
}

}  // namespace memmerge::cli
