#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "memfile/mem_writer.h"
#include "support/temp_dir.h"

namespace memmerge::cli::testing {

/// A master and a slave directory and an output directory under one temporary root,
/// of which every pairing case can be made:
///   master A1 10:00:00, A2 10:00:03 (both take slave B1 10:00:01), A3 11:00:00 (no
///   partner, since B2 started 12:00:00, which no master takes), and XX.MEM, not a
///   recording, on both sides: the zero time stamps pair them, and the pair fails.
///   A2's slave partner samples at half the rate: resampled; A1's aligned.
struct PairingSet {
  PairingSet();
  std::string master() const { return (root / "master").string(); }
  std::string slave() const { return (root / "slave").string(); }
  std::string prefix() const { return (root / "out").string() + "/" + prefix_name; }
  std::vector<std::string> MergeArgs() const {
    return {"merge", "--master", master(), "--slave", slave(), "--output-prefix", prefix()};
  }
  memmerge::testing::TempDir root;
  std::string prefix_name = "Σ";  // what the outputs' names begin with
};

/// What `merge --dry-run --json` planned and what the same merge with --json then did:
/// each pair as [master, slave, output, outcome], the outcome "aligned", "resampled" or
/// the error; the summary lines as they ended each.
struct PlanAndRun {
  std::vector<nlohmann::json> planned;
  std::vector<nlohmann::json> ran;
  std::size_t failing = 0;  // pairs the run failed
  nlohmann::json plan_summary;
  nlohmann::json run_summary;
};

/// Reads the standard outputs of the plan and of the run.
PlanAndRun ReadPlanAndRun(const std::string& plan_out, const std::string& run_out);

/// Plans, then runs, the set's merge in this process.
PlanAndRun PlanThenRun(const PairingSet& set);

/// The plan must foresee the run: the same pairs with the same outcomes, error for error.
void ExpectPlanEqualsRun(const PlanAndRun& both, std::size_t failing);

/// Every file and directory below root: relative path -> size, modification time and
/// bytes, as one comparable text each.
std::map<std::string, std::string> TreeState(const std::filesystem::path& root);

}  // namespace memmerge::cli::testing
