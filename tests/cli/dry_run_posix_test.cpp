// The plan foresees the run where only POSIX or an ordinary user meets the fault: a
// FIFO or a broken link at an output, an output directory the user may not write.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "cli_test_support.h"
#include "pairing_set.h"
#include "support/child_process.h"

namespace memmerge::cli::testing {
namespace {

namespace fs = std::filesystem;

TEST(DryRun, PlansTheFaultsOfPosixOutputsAsTheRunMeetsThem) {
  struct Case {
    const char* name;
    std::function<void(PairingSet&)> arrange;
    bool ordinary_user;   // both commands as an ordinary user, in a child process
    std::size_t failing;  // pairs the run fails
  };
  const Case cases[] = {
      {"a FIFO where an output goes",
       [](PairingSet& set) { ASSERT_EQ(::mkfifo((set.root / "out" / "ΣA2.MEM").c_str(), 0666), 0) << errno; }, false,
       2},
      {"a link to nothing where an output goes",
       [](PairingSet& set) { fs::create_symlink("gone", set.root / "out" / "ΣA1.MEM"); }, false, 2},
      {"an output directory the user may not write",
       [](PairingSet& set) {
         fs::permissions(set.root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
         fs::permissions(set.root / "out", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
       },
       true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairingSet set;
    c.arrange(set);
    PlanAndRun both;
    if (c.ordinary_user) {
      const auto end = memmerge::testing::RunInChild([&] {
        if (std::string failure = memmerge::testing::BecomeOrdinaryUser(); !failure.empty()) return failure;
        auto dry = set.MergeArgs();
        dry.insert(dry.end(), {"--dry-run", "--json"});
        auto real = set.MergeArgs();
        real.push_back("--json");
        const std::string plan_out = RunMemmerge(dry).out;
        return plan_out + '\x1f' + RunMemmerge(real).out;
      });
      fs::permissions(set.root / "out", fs::perms::all);  // for a test run by an ordinary user
      ASSERT_TRUE(end.exited) << end.report;
      const auto split = end.report.find('\x1f');
      ASSERT_NE(split, std::string::npos) << end.report;
      both = ReadPlanAndRun(end.report.substr(0, split), end.report.substr(split + 1));
    } else {
      both = PlanThenRun(set);
    }
    ExpectPlanEqualsRun(both, c.failing);
  }
}

}  // namespace
}  // namespace memmerge::cli::testing
