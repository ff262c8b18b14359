// The catalogue of a directory holding the fuzzed files, and the commands that show them.
#include <algorithm>
#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "catalogue/catalogue_build.h"
#include "cli/command_line.h"
#include "fuzz_entries.h"
#include "fuzz_files.h"
#include "fuzz_input.h"
#include "memfile/header_block.h"
#include "memfile/recording_header.h"

namespace memmerge::fuzz {
namespace {

// Names as recorders and users write them; every one is a MEM file name.
constexpr std::array<const char*, kMaxCatalogueFiles> kNames = {"A0001.MEM", "a0002.mem", "B.Mem", "WAVE0001.MEM",
                                                                "Σ0001.MEM", "x y.mem",   "0.MEM", "LAST.mEm"};

// What the catalogue should show for one file, judged from its bytes alone: whether its header is
// identified, and the start time it should be stamped with.
struct Expected {
  bool recognised = false;
  TimeStamp time = 0;
};

Expected ExpectedStamp(std::span<const std::uint8_t> bytes) {
  // A file shorter than the identity bytes cannot be identified, so it is expected unrecognised
  // with time 0.
  if (bytes.size() < kIdentityBytes) return {};
  const auto identity = IdentifyHeader(bytes.first(kIdentityBytes), "");
  return {identity.has_value(), identity ? identity->StartDateTime : 0};
}

// The exit status and both output streams of one command-line run.
struct CommandRun {
  int status;
  std::string out, err;
};

// Runs the command line in this process, capturing what it writes rather than printing it.
CommandRun Memmerge(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = cli::RunCommandLine(args, out, err);
  return {status, out.str(), err.str()};
}

// memmerge info, plain and --json: a usable file prints and exits 0, any other ends
// with status 1 and one message naming it (with --json also as an error line).
std::string CheckInfo(const std::filesystem::path& path) {
  // The header reading decides the expected outcome: success means exit ok with some output,
  // failure means exit failure with exactly that error's English message.
  const auto read = ReadRecordingHeader(path);
  const bool usable = read.has_value();
  const std::string message = usable ? std::string() : EnglishText(read.error());
  for (const bool json : {false, true}) {
    std::vector<std::string> args = {"info", path.string()};
    // Puts --json right after the command name, giving "info --json PATH".
    if (json) args.insert(args.begin() + 1, "--json");
    const CommandRun run = Memmerge(args);
    const std::string form = json ? "info --json: " : "info: ";
    if (run.status != (usable ? cli::kExitOk : cli::kExitFailure)) {
      return form + "status " + std::to_string(run.status) + " for " + message;
    }
    if (!usable) {
      if (run.err != "memmerge: " + message + "\n") return form + "message " + run.err;
      // With --json the failure is an error line on standard output too.
      const nlohmann::json error = {
          {"event", "error"}, {"kind", ErrorKindName(read.error().kind)}, {"message", message}};
      // Indent -1 dumps one compact line; ensure_ascii off keeps non-ASCII characters as they are,
      // and the replace handler substitutes invalid UTF-8 instead of throwing.
      const std::string line = error.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
      // Plain info on a failure must print nothing on standard output.
      if (run.out != (json ? line : std::string())) return form + "printed " + run.out;
      continue;
    }
    // A usable file must print something, and nothing on the error stream.
    if (!run.err.empty() || run.out.empty()) return form + "printed \"" + run.out + "\" and \"" + run.err + "\"";
    // Parsing with no callback and exceptions off yields a discarded value rather than throwing on
    // bad JSON.
    if (json && nlohmann::json::parse(run.out, nullptr, false).is_discarded()) return form + "output is no JSON";
  }
  return {};
}

}  // namespace

// Writes the split input as files, then checks the built catalogue against each file's own header,
// then the info and catalogue commands, then that nothing on disk changed.
std::string FuzzCatalogue(std::span<const std::uint8_t> data) {
  // An over-long input passes without any check.
  if (data.size() > kMaxInputBytes) return {};
  const auto files = SplitCatalogueInput(data);
  const std::filesystem::path directory = FreshDirectory("catalogue");
  std::map<std::string, Expected> expected;
  std::map<std::string, std::vector<std::uint8_t>> contents;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Names go by position, so the first file becomes A0001.MEM; SplitCatalogueInput returns at
    // most kMaxCatalogueFiles parts, so kNames always has one for each.
    if (!WriteFile(directory / kNames[i], files[i])) return "cannot write the input's files";
    expected[kNames[i]] = ExpectedStamp(files[i]);
    contents[kNames[i]].assign(files[i].begin(), files[i].end());
  }

  const auto build = BuildCatalogue(directory);
  if (!build) return "catalogue of a readable directory failed: " + EnglishText(build.error());
  const RecordingCatalogue& catalogue = build->catalogue;
  // LastIndex is the index of the last entry, so it is one less than the number of files.
  if (catalogue.FileName.size() != files.size() || catalogue.StartTime.size() != files.size() ||
      build->files.size() != files.size() || catalogue.LastIndex + 1 != static_cast<std::int64_t>(files.size())) {
    return "catalogue holds " + std::to_string(catalogue.FileName.size()) + " files of " + std::to_string(files.size());
  }
  for (std::size_t i = 0; i < catalogue.FileName.size(); ++i) {
    // Each matched name is erased below, so a name listed a second time finds nothing.
    const auto it = expected.find(catalogue.FileName[i]);
    if (it == expected.end()) return "catalogue lists \"" + catalogue.FileName[i] + "\" twice or from nowhere";
    if (catalogue.StartTime[i] != it->second.time) return catalogue.FileName[i] + ": wrong start time";
    // Start times must not fall; equal times are allowed.
    if (i > 0 && catalogue.StartTime[i] < catalogue.StartTime[i - 1]) return "catalogue is not sorted";
    expected.erase(it);
  }
  for (const CatalogueFileReport& report : build->files) {
    const Expected stamp = ExpectedStamp(contents[report.FileName]);
    if (report.recognised() != stamp.recognised) return report.FileName + ": recognition differs from its header";
    const std::string path = (directory / report.FileName).string();
    // An unrecognised file's message must begin with its full path followed by ": ".
    if (!report.recognised() && EnglishText(*report.unstamped).rfind(path + ": ", 0) != 0) {
      return report.FileName + ": message does not name the file: " + EnglishText(*report.unstamped);
    }
  }

  // The map is sorted by name, so files are checked in name order and the first failure is
  // reported.
  for (const auto& [name, bytes] : contents) {
    if (auto failure = CheckInfo(directory / name); !failure.empty()) return name + ": " + failure;
  }
  const CommandRun listing = Memmerge({"catalogue", directory.string()});
  if (listing.status != cli::kExitOk) return "catalogue command failed: " + listing.err;
  // The listing must hold one line per file written, counted by newlines.
  if (std::count(listing.out.begin(), listing.out.end(), '\n') != static_cast<long>(files.size())) {
    return "catalogue command printed " + listing.out;
  }

  // Looking changes nothing.
  if (EntryNames(directory).size() != contents.size()) return "the directory's entries changed";
  // Every file must read back with the bytes it was written with.
  for (const auto& [name, bytes] : contents) {
    if (ReadFile(directory / name) != bytes) return name + ": its bytes changed";
  }
  return {};
}

}  // namespace memmerge::fuzz
