#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli_test_support.h"
#include "memfile/mem_writer.h"
#include "pairing_set.h"

namespace memmerge::cli::testing {
namespace {

namespace fs = std::filesystem;

std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(DryRun, PrintsThePairingPlan) {
  PairingSet set;
  memmerge::testing::WriteBytes(set.root / "out/ΣA1.MEM", {'o', 'l', 'd'});
  auto args = set.MergeArgs();
  args.push_back("--dry-run");
  const auto run = RunMemmerge(args);
  const std::string out = set.prefix();
  const std::string xx = (set.root / "master" / "XX.MEM").string();
  EXPECT_EQ(run.out, "plan    XX.MEM + XX.MEM -> " + out + "XX.MEM would fail: " + xx +
                         ": not a recognised recording: signature \"xx\" is not \"HW\"\n"
                         "plan    A1.MEM + B1.MEM -> " +
                         out +
                         "A1.MEM (aligned, slave started 1 s later, replaces an existing file)\n"
                         "plan    A2.MEM + B1.MEM -> " +
                         out +
                         "A2.MEM (resampled, slave started 2 s earlier)\n"
                         "alone   A3.MEM (no partner)\n"
                         "unused  B2.MEM (slave, no master takes it)\n"
                         "shared  B1.MEM: slave file taken by 2 master files\n"
                         "pairs planned: 3 (1 would fail), master files without partner: 1, slave files no master "
                         "takes: 1\n");
  // As the run would end: a pair fails.
  EXPECT_EQ(run.status, kExitFailure) << run.err;
}

TEST(DryRun, WritesRenamesAndDeletesNothing) {
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "text");
    PairingSet set;
    memmerge::testing::WriteBytes(set.root / "out/ΣA1.MEM", {'o', 'l', 'd'});
    const auto before = TreeState(set.root.path());
    auto args = set.MergeArgs();
    args.insert(args.end(), {"--dry-run", "--delete-sources"});
    if (json) args.push_back("--json");
    const auto run = RunMemmerge(args);
    EXPECT_FALSE(run.out.empty());
    EXPECT_EQ(TreeState(set.root.path()), before);
  }
}

TEST(DryRun, PlansThePairsTheRunMakesAndTheirFailures) {
  struct Case {
    const char* name;
    std::function<void(PairingSet&)> arrange;
    std::size_t failing;  // pairs the run fails
  };
  const Case cases[] = {
      {"as made", [](PairingSet&) {}, 1},
      {"faults only the merge's own checks find",
       [](PairingSet& set) {
         // A1 cut short of its data section; the shared slave B1 with counts per
         // division the merge cannot rescale.
         const fs::path a1 = set.root / "master" / "A1.MEM";
         fs::resize_file(a1, fs::file_size(a1) - 10);
         RecordingSpec b1;
         b1.start_time = "10:00:01";
         b1.counts_per_div = "0";
         b1.samples = 200;
         b1.record_length_div = "2";
         ASSERT_TRUE(WriteRecording(set.root / "slave" / "B1.MEM", b1));
       },
       3},
      {"an output directory that does not exist", [](PairingSet& set) { fs::remove_all(set.root / "out"); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairingSet set;
    c.arrange(set);
    auto dry = set.MergeArgs();
    dry.insert(dry.end(), {"--dry-run", "--json"});
    auto real = set.MergeArgs();
    real.push_back("--json");
    const auto planned = JsonLines(RunMemmerge(dry).out);
    const auto ran = JsonLines(RunMemmerge(real).out);

    std::vector<nlohmann::json> plan_pairs, run_pairs;
    for (const auto& line : planned) {
      if (line["event"] != "planned") continue;
      const nlohmann::json outcome = line["error"].is_null() ? nlohmann::json(line["case"]) : line["error"];
      plan_pairs.push_back({line["master"], line["slave"], line["output"], outcome});
    }
    std::size_t failing = 0;
    for (const auto& line : ran) {
      if (line["event"] == "merged") {
        run_pairs.push_back({line["master"], line["slave"], line["output"], line["aligned"] ? "aligned" : "resampled"});
      } else if (line["event"] == "failed") {
        run_pairs.push_back({line["master"], line["slave"], line["output"], line["error"]});
        ++failing;
      }
    }
    EXPECT_EQ(plan_pairs.size(), 3u);
    EXPECT_EQ(failing, c.failing);
    EXPECT_EQ(plan_pairs, run_pairs);
    EXPECT_EQ(planned.back()["would_fail"], ran.back()["failed"]);
    EXPECT_EQ(planned.back()["without_partner"], ran.back()["without_partner"]);
  }
}

}  // namespace
}  // namespace memmerge::cli::testing
