// Bad input where POSIX permissions stop an ordinary user.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "memfile/mem_writer.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace memmerge::cli {
namespace {

namespace fs = std::filesystem;
using memmerge::testing::ReadBytes;
using memmerge::testing::TempDir;
using memmerge::testing::WriteBytes;
using testing::RunMemmerge;

using Bytes = std::vector<std::uint8_t>;

// A valid 8835 recording of 2012-10-06 10:00:00: 2 channels, 4 samples.
Bytes Valid(RecordingSpec spec = {}) {
  spec.samples = 4;
  spec.value = [](std::int64_t k, int c) { return static_cast<int>(k + c); };
  return *BuildRecording(spec);
}

// The superuser reads every directory; as an ordinary user in a child the permissions
// apply.
TEST(BadInput, UnreadableDirectories) {
  TempDir dir;
  for (const char* d : {"locked", "open"}) fs::create_directory(dir / d);
  WriteBytes(dir / "locked" / "A.MEM", Valid());
  WriteBytes(dir / "open" / "A.MEM", Valid());
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(dir / "open", fs::perms::all);
  fs::permissions(dir / "locked", fs::perms::none);
  const std::string locked = (dir / "locked").string();
  const std::string open = (dir / "open").string();

  const auto end = memmerge::testing::RunInChild([&] {
    if (std::string failure = memmerge::testing::BecomeOrdinaryUser(); !failure.empty()) return failure;
    std::string report;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"catalogue", locked},
                                                 {"info", locked + "/A.MEM"},
                                                 {"merge", "--master", locked, "--slave", open, "--delete-sources"},
                                                 {"merge", "--master", open, "--slave", locked, "--delete-sources"}}) {
      const auto run = RunMemmerge(args);
      report += std::to_string(run.status) + " " + run.out + run.err;
    }
    return report;
  });
  fs::permissions(dir / "locked", fs::perms::all);  // for a test run by an ordinary user
  ASSERT_TRUE(end.exited) << end.report;
  const std::string denied = ": cannot list directory: Permission denied\n";
  EXPECT_EQ(end.report, "1 memmerge: " + locked + denied +                                          //
                            "1 memmerge: " + locked + "/A.MEM: cannot open: Permission denied\n" +  //
                            "1 memmerge: " + locked + denied +                                      //
                            "1 memmerge: " + locked + denied);
  EXPECT_EQ(ReadBytes(dir / "open" / "A.MEM"), Valid());
  EXPECT_EQ(ReadBytes(dir / "locked" / "A.MEM"), Valid());
}

}  // namespace
}  // namespace memmerge::cli
