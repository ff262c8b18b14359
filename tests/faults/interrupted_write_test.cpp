// A run killed while it writes a large merged file, and a shared slave whose second
// pair fails at the write: no file at an output path but a complete one, every source
// of an unfinished pair intact, and what the killed run left behind recognisable by its
// name and removed by the next run that writes the same output.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/output_file.h"
#include "fault_fixture.h"
#include "memfile/header_block.h"
#include "merge/data_merge.h"
#include "support/child_process.h"

namespace memmerge::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kLargeSamples = 500000;  // a merged file of 4 MB
constexpr rlim_t kCut = 1024 * 1024;            // where the write is stopped

// The kernel signals a write that crosses the file size limit; the handler turns it
// into the hardest stop there is, in the middle of writing.
void KillSelf(int) { ::kill(::getpid(), SIGKILL); }

std::string StopWritesAt(rlim_t size, void (*on_limit)(int)) {
  ::signal(SIGXFSZ, on_limit);
  const rlimit limit{size, size};
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? "" : "setrlimit failed";
}

TEST(InterruptedWrite, KilledMidWriteLeavesTheEarlierOutputAndTheNextRunCleansUp) {
  // The merged data goes out chunk by chunk while the next is computed: the kill may
  // come in the first chunk or after several are in the temporary file.
  const std::int64_t rows_per_chunk = static_cast<std::int64_t>(kMergedChunkBytes) / 8;  // 2 + 2 channels
  struct Case {
    const char* name;
    std::int64_t samples;
    rlim_t cut;
  };
  const Case cases[] = {
      {"in the first chunk", kLargeSamples, kCut},
      {"in a middle chunk", 5 * rows_per_chunk, 20 * kBlockSize + 5 * kMergedChunkBytes / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    f.Add(kMaster, "A1.MEM", "10:00:00");
    f.Add(kSlave, "B1.MEM", "10:00:00");
    f.Add(kMaster, "A2.MEM", "11:00:00", c.samples);
    f.Add(kSlave, "B2.MEM", "11:00:00", c.samples);
    const std::vector<std::uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    WriteBytes(f.Output("A2.MEM"), earlier);
    // A temporary file of the same output whose writer is alive (this test) must survive.
    const fs::path live = f.out / (".ΣA2.MEM.memmerge-partial-" + std::to_string(::getpid()) + "-1");
    WriteBytes(live, {1, 2, 3});
    const auto sources = f.Sources();

    const ChildEnd end = RunInChild([&] {
      if (std::string failure = StopWritesAt(c.cut, &KillSelf); !failure.empty()) return failure;
      return "the run ended: " + RunCommandLineReport(f.MergeArgs(true));
    });
    ASSERT_FALSE(end.timed_out);
    ASSERT_EQ(end.signal, SIGKILL) << end.report;

    // The first pair was complete: merged, both sources deleted. The second was cut short.
    EXPECT_EQ(CheckMergedOutput(f.Output("A1.MEM"), 4), "");
    auto expected_sources = sources;
    expected_sources.erase("master/A1.MEM");
    expected_sources.erase("slave/B1.MEM");
    EXPECT_EQ(f.Sources(), expected_sources);
    EXPECT_EQ(ReadBytes(f.Output("A2.MEM")), earlier);
    const auto partials = f.PartialFiles();
    ASSERT_EQ(partials.size(), 2u);
    const fs::path left = partials[0] == live ? partials[1] : partials[0];
    EXPECT_EQ(left.parent_path(), f.out);
    EXPECT_EQ(left.filename().string().rfind(".ΣA2.MEM.memmerge-partial-", 0), 0u) << left;
    EXPECT_EQ(fs::file_size(left), c.cut);
    // Not a MEM file by its name: no catalogue lists it, no run reads it.
    const auto listing = ParseCommandLineReport(RunCommandLineReport({"catalogue", f.out.string()}));
    EXPECT_EQ(listing.out.find("memmerge-partial"), std::string::npos) << listing.out;

    // The next run writes the same output: the abandoned file goes, the live one stays.
    const auto next = ParseCommandLineReport(RunCommandLineReport(f.MergeArgs(false)));
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    EXPECT_EQ(CheckMergedOutput(f.Output("A2.MEM"), c.samples), "");
    EXPECT_EQ(f.PartialFiles(), std::vector<fs::path>{live});
    EXPECT_EQ(f.Sources(), expected_sources);
  }
}

TEST(InterruptedWrite, SharedSlaveSurvivesWhenItsSecondPairCannotBeWritten) {
  RunFixture f;
  f.Add(kMaster, "A1.MEM", "10:00:00");
  f.Add(kMaster, "A2.MEM", "10:00:03", kLargeSamples);
  f.Add(kSlave, "B.MEM", "10:00:01");
  const auto sources = f.Sources();

  const ChildEnd end = RunInChild([&] {
    if (std::string failure = StopWritesAt(kCut, SIG_IGN); !failure.empty()) return failure;
    return RunCommandLineReport(f.MergeArgs(true));
  });
  ASSERT_TRUE(end.exited) << "signal " << end.signal << (end.timed_out ? ", timed out" : "");
  const CommandLineReport run = ParseCommandLineReport(end.report);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "merged  A1.MEM + B.MEM -> " + f.Output("A1.MEM").string() + " (aligned)\n" + "deleted " +
                         f.Source(kMaster, "A1.MEM").string() + "\n" +
                         "pairs merged: 1, master files without partner: 0, pairs failed: 1\n");
  EXPECT_EQ(run.err, "failed  A2.MEM + B.MEM: " + f.Output("A2.MEM").string() + ": write failed: File too large\n");
  // A1 went with its complete output; A2 and the slave it shares with A1 stay.
  auto expected_sources = sources;
  expected_sources.erase("master/A1.MEM");
  EXPECT_EQ(f.Sources(), expected_sources);
  EXPECT_EQ(CheckMergedOutput(f.Output("A1.MEM"), 4), "");
  EXPECT_FALSE(fs::exists(f.Output("A2.MEM")));
  EXPECT_TRUE(f.PartialFiles().empty());
}

}  // namespace
}  // namespace memmerge::testing
