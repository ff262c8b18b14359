// The --json lines of merge and catalogue: one object per line, and for each event the
// keys and their types that the README documents. A key renamed, added or dropped
// fails here.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "base/file_io.h"
#include "cli_test_support.h"
#include "memfile/mem_writer.h"
#include "pairing_set.h"
#include "support/temp_dir.h"

namespace memmerge::cli::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;  // keeps the keys in the order printed

// Per event, its keys in order with the JSON type of each value ("string", "number",
// "boolean", "object", and "string|null" or "object|null" where the value may be null).
const std::map<std::string, std::vector<std::pair<std::string, std::string>>> kSchema = {
    {"merged",
     {{"event", "string"}, {"master", "string"}, {"slave", "string"}, {"output", "string"}, {"aligned", "boolean"}}},
    {"failed",
     {{"event", "string"}, {"master", "string"}, {"slave", "string"}, {"output", "string"}, {"error", "object"}}},
    {"deleted", {{"event", "string"}, {"path", "string"}}},
    {"warning", {{"event", "string"}, {"kind", "string"}, {"message", "string"}}},
    {"error", {{"event", "string"}, {"kind", "string"}, {"message", "string"}}},
    {"planned",
     {{"event", "string"},
      {"master", "string"},
      {"slave", "string"},
      {"output", "string"},
      {"start_difference_seconds", "number"},
      {"replaces_existing", "boolean"},
      {"case", "string|null"},
      {"error", "object|null"}}},
    {"no_partner", {{"event", "string"}, {"master", "string"}}},
    {"slave_untaken", {{"event", "string"}, {"slave", "string"}}},
    {"slave_shared", {{"event", "string"}, {"slave", "string"}, {"masters", "number"}}},
    {"file", {{"event", "string"}, {"name", "string"}, {"start", "string"}, {"recognised", "boolean"}}},
};

// The summaries differ by command; their keys are pinned the same way.
const std::map<std::string, std::vector<std::pair<std::string, std::string>>> kSummaries = {
    {"merge",
     {{"event", "string"},
      {"dry_run", "boolean"},
      {"merged", "number"},
      {"without_partner", "number"},
      {"failed", "number"}}},
    {"merge --dry-run",
     {{"event", "string"},
      {"dry_run", "boolean"},
      {"planned", "number"},
      {"would_fail", "number"},
      {"without_partner", "number"},
      {"slaves_untaken", "number"}}},
    {"catalogue", {{"event", "string"}, {"files", "number"}, {"recognised", "number"}}},
};

using Schema = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

// A run with several slave directories: the sets' events and summaries.
const Schema kSetSchema = {
    {"merged",
     {{"event", "string"},
      {"master", "string"},
      {"slave", "string"},
      {"slaves", "array"},
      {"output", "string"},
      {"aligned", "boolean"}}},
    {"failed",
     {{"event", "string"},
      {"master", "string"},
      {"slave", "string"},
      {"slaves", "array"},
      {"output", "string"},
      {"error", "object"}}},
    {"deleted", {{"event", "string"}, {"path", "string"}}},
    {"incomplete", {{"event", "string"}, {"master", "string"}, {"directories", "array"}}},
    {"warning", {{"event", "string"}, {"kind", "string"}, {"message", "string"}}},
    {"planned",
     {{"event", "string"},
      {"master", "string"},
      {"slave", "string"},
      {"slaves", "array"},
      {"output", "string"},
      {"start_difference_seconds", "number"},
      {"start_differences_seconds", "array"},
      {"replaces_existing", "boolean"},
      {"case", "string|null"},
      {"cases", "array|null"},
      {"error", "object|null"}}},
    {"no_partner", {{"event", "string"}, {"master", "string"}}},
    {"slave_untaken", {{"event", "string"}, {"slave", "string"}, {"directory", "string"}}},
    {"slave_shared", {{"event", "string"}, {"slave", "string"}, {"directory", "string"}, {"masters", "number"}}},
};
// This differs from kSummaries in the dry-run summary, which adds the incomplete count. It has no
// catalogue entry, so a catalogue summary checked against it counts as an unknown event.
const Schema kSetSummaries = {
    {"merge",
     {{"event", "string"},
      {"dry_run", "boolean"},
      {"merged", "number"},
      {"without_partner", "number"},
      {"failed", "number"}}},
    {"merge --dry-run",
     {{"event", "string"},
      {"dry_run", "boolean"},
      {"planned", "number"},
      {"would_fail", "number"},
      {"without_partner", "number"},
      {"incomplete", "number"},
      {"slaves_untaken", "number"}}},
};

// Maps a value to the type names the schemas use. Whatever is not null, string, number, boolean or
// object is reported as "array".
std::string TypeOf(const Json& value) {
  if (value.is_null()) return "null";
  if (value.is_string()) return "string";
  if (value.is_number()) return "number";
  if (value.is_boolean()) return "boolean";
  if (value.is_object()) return "object";
  return "array";
}

// Checks every line against the schema; returns the events seen.
std::set<std::string> CheckLines(const std::string& out, const std::string& command,
                                 const Schema& events_schema = kSchema, const Schema& summaries = kSummaries) {
  std::set<std::string> events;
  std::istringstream in(out);
  std::string text;
  std::vector<Json> lines;
  while (std::getline(in, text)) {
    SCOPED_TRACE(text);
    // With exceptions disabled, unparsable text yields a discarded value that is not an object. A
    // bad line therefore fails the expectation instead of aborting the test.
    const Json line = Json::parse(text, nullptr, false);
    EXPECT_TRUE(line.is_object());
    // Lines that are not objects are dropped here, so later lines are still checked.
    if (!line.is_object()) continue;
    lines.push_back(line);
  }
  // A second pass over the collected lines lets the summary's position be compared with their
  // total count.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Json& line = lines[i];
    SCOPED_TRACE(line.dump());
    // A line without an event key yields "", which no schema holds, so it is reported as unknown.
    const std::string event = line.value("event", "");
    events.insert(event);
    const bool summary = event == "summary";
    if (summary) {
      EXPECT_EQ(i + 1, lines.size()) << "the summary comes last";
    }
    // Summaries are looked up by command rather than by event, because their keys differ per
    // command. With command "" no summary is accepted.
    const auto schema = summary ? summaries.find(command) : events_schema.find(event);
    // Each find result is compared with the end of the map it came from.
    if (schema == (summary ? summaries.end() : events_schema.end())) {
      ADD_FAILURE() << "unknown event " << event;
      continue;
    }
    std::vector<std::string> keys;
    for (const auto& item : line.items()) keys.push_back(item.key());
    std::vector<std::string> expected_keys;
    for (const auto& [key, type] : schema->second) {
      expected_keys.push_back(key);
      // An absent key is skipped here; it still fails the key comparison below because it was
      // already added to expected_keys.
      if (!line.contains(key)) continue;
      const std::string actual = TypeOf(line[key]);
      // A value passes when its type is the documented one, or when the documented type is that
      // type plus "|null". For example, an object against "object|null" passes, and so does null
      // against any "|null" type.
      EXPECT_TRUE(type == actual || type == actual + "|null" ||
                  (actual == "null" && type.find("|null") != std::string::npos))
          << key << " is " << actual << ", documented " << type;
      // Every object value must be exactly the error shape: two keys, kind and message, both
      // strings.
      if (actual == "object") {
        EXPECT_EQ(line[key].size(), 2u);
        EXPECT_TRUE(line[key]["kind"].is_string() && line[key]["message"].is_string()) << key;
      }
    }
    // The keys are compared as ordered lists: ordered_json keeps them as printed, so a renamed,
    // added, dropped or reordered key fails.
    EXPECT_EQ(keys, expected_keys);
  }
  return events;
}

TEST(JsonLines, EveryEventHasItsDocumentedKeys) {
  PairingSet set;
  // A file is placed under out/ before any run, so the runs find it already there.
  memmerge::testing::WriteBytes(set.root / "out/ΣA1.MEM", {'o', 'l', 'd'});
  std::set<std::string> seen;
  const auto add = [&](const std::set<std::string>& events) { seen.insert(events.begin(), events.end()); };

  // The dry run comes first because the real merge with --delete-sources changes the directories
  // it reads.
  auto dry = set.MergeArgs();
  dry.insert(dry.end(), {"--dry-run", "--json"});
  add(CheckLines(RunMemmerge(dry).out, "merge --dry-run"));
  add(CheckLines(RunMemmerge({"catalogue", "--json", set.master()}).out, "catalogue"));
  // Cataloguing a directory that does not exist contributes the error event.
  add(CheckLines(RunMemmerge({"catalogue", "--json", (set.root / "none").string()}).out, "catalogue"));
  auto real = set.MergeArgs();
  real.insert(real.end(), {"--json", "--delete-sources"});
  add(CheckLines(RunMemmerge(real).out, "merge"));

  // The events seen must equal every event in kSchema plus the summary, so a documented event that
  // no run produced also fails.
  std::set<std::string> documented = {"summary"};
  for (const auto& [event, keys] : kSchema) documented.insert(event);
  EXPECT_EQ(seen, documented);
}

TEST(JsonLines, SetEventsHaveTheirDocumentedKeys) {
  PairingSet set;
  // A second slave directory: B1's twin pairs A1 and A2; XX.MEM, no recording, pairs
  // XX.MEM of the master's, so that set fails; A3's twin gives A3 a partner in it alone.
  const std::string slave2 = (set.root / "slave2").string();
  fs::copy(set.root / "slave", set.root / "slave2");
  fs::remove(set.root / "slave2" / "B2.MEM");
  fs::copy_file(set.root / "master" / "A3.MEM", set.root / "slave2" / "C3.MEM");
  std::set<std::string> seen;
  const auto add = [&](const std::set<std::string>& events) { seen.insert(events.begin(), events.end()); };
  auto dry = set.MergeArgs();
  dry.insert(dry.end(), {"--slave", slave2, "--dry-run", "--json"});
  // The set runs are checked against kSetSchema and kSetSummaries instead of the single-slave
  // schemas.
  add(CheckLines(RunMemmerge(dry).out, "merge --dry-run", kSetSchema, kSetSummaries));
  auto real = set.MergeArgs();
  real.insert(real.end(), {"--slave", slave2, "--json", "--delete-sources"});
  add(CheckLines(RunMemmerge(real).out, "merge", kSetSchema, kSetSummaries));
  // Unlike the test above, these events need only appear: others such as warning may come or not.
  for (const char* event : {"merged", "failed", "planned", "incomplete", "slave_untaken", "slave_shared", "deleted"}) {
    EXPECT_TRUE(seen.count(event)) << event;
  }
}

TEST(JsonLines, CatalogueLinesNameEachFileWithItsStart) {
  PairingSet set;
  const auto run = RunMemmerge({"catalogue", "--json", set.master()});
  EXPECT_EQ(run.status, kExitOk);
  // The warning for the unrecognised XX.MEM precedes all file lines.
  const Json warning = {{"event", "warning"},
                        {"kind", "not recognised"},
                        {"message", DisplayPath(set.root / "master" / "XX.MEM") +
                                        ": not a recognised recording: signature \"xx\" is not \"HW\""}};
  // The unrecognised file still gets a file line, with recognised false. The expected lines run in
  // ascending start order, and the summary counts 4 files with 3 recognised.
  EXPECT_EQ(run.out,
            warning.dump() +
                "\n"
                "{\"event\":\"file\",\"name\":\"XX.MEM\",\"start\":\"1899-12-30T00:00:00\",\"recognised\":false}\n"
                "{\"event\":\"file\",\"name\":\"A1.MEM\",\"start\":\"2012-10-06T10:00:00\",\"recognised\":true}\n"
                "{\"event\":\"file\",\"name\":\"A2.MEM\",\"start\":\"2012-10-06T10:00:03\",\"recognised\":true}\n"
                "{\"event\":\"file\",\"name\":\"A3.MEM\",\"start\":\"2012-10-06T11:00:00\",\"recognised\":true}\n"
                "{\"event\":\"summary\",\"files\":4,\"recognised\":3}\n");
}

// info --json is one object, not lines: its keys are pinned here with the others. The
// panel's texts are strings; beside some stand typed values, null when a value cannot
// be had.
TEST(JsonLines, InfoObjectHasItsDocumentedKeys) {
  // Listed in the order the keys must appear, since parsing into ordered_json keeps it.
  const std::vector<std::pair<std::string, std::string>> info_keys = {
      {"model", "string"},
      {"start_date", "string"},
      {"start_time", "string"},
      {"start_date_time", "string"},
      {"time_per_div", "string"},
      {"record_length_div", "string"},
      {"samples_per_div", "string"},
      {"counts_per_div", "string"},
      {"total_samples", "string"},
      {"sample_count", "number"},
      {"sampling_rate_khz", "string"},
      {"sampling_rate_hz", "number"},
      {"pretrigger_percent", "string"},
      {"pretrigger_samples", "number|null"},
      {"record_time_ms", "string"},
      {"header_block_count", "number"},
      {"layout_code", "number"},
      {"channels", "array"},
  };
  const std::vector<std::pair<std::string, std::string>> channel_keys = {
      {"label", "string"}, {"range", "string"}, {"range_per_div", "number"}, {"unit", "string"}};
  // Unlike CheckLines, this check does not look inside object values. Each key's type must equal
  // the documented one or add "|null" to it, and the key order must match.
  const auto check = [](const Json& object, const std::vector<std::pair<std::string, std::string>>& schema) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    std::vector<std::string> expected_keys;
    for (const auto& [key, type] : schema) {
      expected_keys.push_back(key);
      if (!object.contains(key)) continue;
      const std::string actual = TypeOf(object[key]);
      EXPECT_TRUE(type == actual || type == actual + "|null") << key << " is " << actual << ", documented " << type;
    }
    EXPECT_EQ(keys, expected_keys);
  };

  memmerge::testing::TempDir dir;
  RecordingSpec spec;
  // A count of eight digits makes the panel text round to seven while the typed count stays exact.
  spec.total_samples = "12345678";
  ASSERT_TRUE(WriteRecording(dir / "A.MEM", spec));
  const auto run = RunMemmerge({"info", "--json", (dir / "A.MEM").string()});
  EXPECT_EQ(run.status, kExitOk);
  const Json info = Json::parse(run.out, nullptr, false);
  ASSERT_TRUE(info.is_object());
  check(info, info_keys);
  ASSERT_EQ(info["channels"].size(), 2u);
  for (const Json& channel : info["channels"]) check(channel, channel_keys);
  // The exact count, where the panel's text has seven digits.
  EXPECT_EQ(info["total_samples"], "1.234568E+07");
  // The count must be an integer, not a floating-point number.
  EXPECT_TRUE(info["sample_count"].is_number_integer());
  EXPECT_EQ(info["sample_count"], 12345678);
  // With the default 25 divisions, the pre-trigger count fits in 32 bits here.
  EXPECT_TRUE(info["pretrigger_samples"].is_number_integer());
}

// A script reads standard output: whatever ends a command that was asked for JSON is one
// error line there too, with the text standard error shows, whether the command itself
// or its command line failed.
TEST(JsonLines, AFailureThatEndsTheCommandIsAnErrorLineToo) {
  PairingSet set;
  const std::string missing = (set.root / "none").string();
  // These 24 bytes begin with the signature "HW" but stop inside the header, which the case below
  // expects to be reported as "too short".
  memmerge::testing::WriteBytes(set.root / "cut.MEM",
                                {'H', 'W', 'M', 'E', 'M', 0, 0, 0, 0, 0, 0, 0, '1', '8', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string kind;
  };
  // Appends --json before the case's own options to the usual merge arguments.
  auto merge = [&](std::vector<std::string> more) {
    std::vector<std::string> args = set.MergeArgs();
    args.push_back("--json");
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // A missing directory fails a catalogue as "cannot open" but a merge as a usage error. The case
  // with --json last shows that an unknown option earlier still yields the JSON error line.
  const Case cases[] = {
      {"catalogue of a missing directory", {"catalogue", "--json", missing}, kExitFailure, "cannot open"},
      {"merge of a missing directory",
       {"merge", "--json", "--master", missing, "--slave", set.master()},
       kExitUsage,
       "usage"},
      {"merge with a tolerance that is no number", merge({"--tolerance", "abc"}), kExitUsage, "usage"},
      {"merge with a position beyond the slots", merge({"--invert-slave", "17"}), kExitUsage, "usage"},
      {"merge with --json last and an unknown option first",
       {"merge", "--bogus", "--master", set.master(), "--slave", set.master(), "--json"},
       kExitUsage,
       "usage"},
      {"info of a missing file", {"info", "--json", missing}, kExitFailure, "cannot open"},
      {"info of a file cut inside its header",
       {"info", "--json", (set.root / "cut.MEM").string()},
       kExitFailure,
       "too short"},
      {"info without a file", {"info", "--json"}, kExitUsage, "usage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = RunMemmerge(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Standard error must start with the program prefix. Otherwise the substring below would be
    // meaningless, so the case stops.
    ASSERT_EQ(run.err.rfind("memmerge: ", 0), 0u) << run.err;
    // Ten characters skip "memmerge: ", and the text runs to the first newline: the message that
    // the JSON line must repeat.
    const std::string text = run.err.substr(10, run.err.find('\n') - 10);
    const Json expected = {{"event", "error"}, {"kind", c.kind}, {"message", text}};
    // Standard output must hold that single error line and nothing else.
    EXPECT_EQ(run.out, expected.dump() + "\n");
    // An empty command name means a summary line here would be reported as unknown, so only the
    // error event's keys pass.
    CheckLines(run.out, "");
  }
  // Without --json standard output stays empty.
  const auto plain = RunMemmerge({"merge", "--master", missing, "--slave", set.master()});
  EXPECT_EQ(plain.status, kExitUsage);
  EXPECT_EQ(plain.out, "");
}

}  // namespace
}  // namespace memmerge::cli::testing
