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

// Every failure kind the plan can see, compared with the run error for error. Faults
// that only an ordinary user or a POSIX system meets are in dry_run_posix_test.cpp.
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
      {"a directory where an output goes",
       [](PairingSet& set) { fs::create_directories(set.root / "out/ΣA1.MEM/inside"); }, 2},
      // ASCII, so that the names' bytes are their characters, as Windows counts them.
      {"output names longer than the file system takes",
       [](PairingSet& set) { set.prefix_name = std::string(256 - std::string("A1.MEM").size(), 'n'); }, 3},
      {"output names as long as the file system takes",
       [](PairingSet& set) { set.prefix_name = std::string(255 - std::string("A1.MEM").size(), 'n'); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairingSet set;
    c.arrange(set);
    const PlanAndRun both = PlanThenRun(set);
    ExpectPlanEqualsRun(both, c.failing);
  }
}

}  // namespace
}  // namespace memmerge::cli::testing
