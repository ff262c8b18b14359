/*
 * Builds a temporary master, slave and output tree of small recordings, runs the merge over it
 * once as a JSON dry run and once for real, and turns each run's JSON-line output into comparable
 * rows so the plan can be checked against the run. Plan and run rows share one four-field shape,
 * so the two vectors compare element by element. TreeState snapshots a tree so the same tree can
 * be compared before and after a command.
 */
#include "pairing_set.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "base/platform/platform.h"
#include "cli_test_support.h"

namespace memmerge::cli::testing {

namespace fs = std::filesystem;

namespace {

// Writes a 200-sample recording whose sample k on channel c is k*3+c; on failure the expectation
// prints the writer's error in English.
void Add(const fs::path& dir, const std::string& name, const std::string& start_time, const std::string& time_per_div) {
  RecordingSpec spec;
  spec.start_time = start_time;
  spec.time_per_div = time_per_div;
  spec.samples = 200;
  spec.record_length_div = "2";
  spec.value = [](std::int64_t k, int c) { return static_cast<int>(k * 3 + c); };
  const auto written = WriteRecording(dir / name, spec);
  EXPECT_TRUE(written) << (written ? "" : EnglishText(written.error()));
}

}  // namespace

PairingSet::PairingSet() {
  for (const char* dir : {"master", "slave", "out"}) fs::create_directory(root / dir);
  Add(root / "master", "A1.MEM", "10:00:00", "1ms");
  Add(root / "master", "A2.MEM", "10:00:03", "2ms");
  Add(root / "master", "A3.MEM", "11:00:00", "1ms");
  Add(root / "slave", "B1.MEM", "10:00:01", "1ms");
  Add(root / "slave", "B2.MEM", "12:00:00", "1ms");
  // The same 300 bytes on both sides, which are not a recording.
  memmerge::testing::WriteBytes(root / "master" / "XX.MEM", std::vector<std::uint8_t>(300, 'x'));
  memmerge::testing::WriteBytes(root / "slave" / "XX.MEM", std::vector<std::uint8_t>(300, 'x'));
}

namespace {

std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

}  // namespace

PlanAndRun ReadPlanAndRun(const std::string& plan_out, const std::string& run_out) {
  PlanAndRun both;
  const auto planned = JsonLines(plan_out);
  const auto ran = JsonLines(run_out);
  for (const auto& line : planned) {
    if (line["event"] != "planned") continue;
    // A plan row carries the planned case, or the error when one is set, matching what a run row
    // carries.
    const nlohmann::json outcome = line["error"].is_null() ? nlohmann::json(line["case"]) : line["error"];
    both.planned.push_back({line["master"], line["slave"], line["output"], outcome});
  }
  for (const auto& line : ran) {
    if (line["event"] == "merged") {
      both.ran.push_back({line["master"], line["slave"], line["output"], line["aligned"] ? "aligned" : "resampled"});
    } else if (line["event"] == "failed") {
      both.ran.push_back({line["master"], line["slave"], line["output"], line["error"]});
      ++both.failing;
    }
  }
  // The summary is the last line; empty output leaves it a null json.
  if (!planned.empty()) both.plan_summary = planned.back();
  if (!ran.empty()) both.run_summary = ran.back();
  return both;
}

PlanAndRun PlanThenRun(const PairingSet& set) {
  auto dry = set.MergeArgs();
  dry.insert(dry.end(), {"--dry-run", "--json"});
  auto real = set.MergeArgs();
  real.push_back("--json");
  // The plan is read into its own variable first because argument evaluation order is unspecified,
  // so the dry run always sees the tree before the real merge writes to it.
  const std::string plan_out = RunMemmerge(dry).out;
  return ReadPlanAndRun(plan_out, RunMemmerge(real).out);
}

void ExpectPlanEqualsRun(const PlanAndRun& both, std::size_t failing) {
  EXPECT_EQ(both.planned.size(), 3u);
  EXPECT_EQ(both.failing, failing);
  EXPECT_EQ(both.planned, both.ran);
  EXPECT_EQ(both.plan_summary["would_fail"], both.run_summary["failed"]);
  EXPECT_EQ(both.plan_summary["without_partner"], both.run_summary["without_partner"]);
}

std::map<std::string, std::string> TreeState(const fs::path& root) {
  std::map<std::string, std::string> state;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto modified = entry.last_write_time().time_since_epoch().count();
    std::string text = "mtime " + std::to_string(modified);
    if (entry.is_regular_file()) {
      const auto bytes = memmerge::testing::ReadBytes(entry.path());
      text += " size " + std::to_string(entry.file_size()) + " bytes " + std::string(bytes.begin(), bytes.end());
    }
    // Keys are paths relative to root, so two snapshots compare by name; directories carry only
    // their mtime.
    state[platform::Utf8Of(fs::relative(entry.path(), root))] = text;
  }
  return state;
}

}  // namespace memmerge::cli::testing
