// Bad input where POSIX permissions stop an ordinary user, and special files where an
// output would go.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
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

// The type and identity of what lies at path, links not followed.
std::string Identity(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "missing";
  return std::to_string(info.st_mode) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_rdev);
}

// export -o, and a merge whose output path is taken, never put a file over a FIFO, a
// device, a directory or a link to one: the command names it and fails, and it stays.
TEST(BadInput, SpecialFilesWhereAnOutputGoesStay) {
  struct Case {
    const char* name;
    std::function<int(const fs::path& at)> make;  // 0, or the errno
    std::string reason;
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& at) { return ::mkfifo(at.c_str(), 0666) == 0 ? 0 : errno; }, "a FIFO"},
      {"a character device",
       [](const fs::path& at) { return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0 ? 0 : errno; },
       "a device"},
      {"a link to a FIFO",
       [](const fs::path& at) {
         fs::create_symlink(at.filename().string() + ".fifo", at);
         return ::mkfifo((at.string() + ".fifo").c_str(), 0666) == 0 ? 0 : errno;
       },
       "a FIFO"},
      {"a directory", [](const fs::path& at) { return fs::create_directory(at) ? 0 : EEXIST; }, "a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const char* d : {"master", "slave", "out"}) fs::create_directory(dir / d);
    WriteBytes(dir / "master" / "A.MEM", Valid());
    WriteBytes(dir / "slave" / "B.MEM", Valid());
    const fs::path exported = dir / "A.csv";
    const fs::path merged = dir / "out" / "ΣA.MEM";
    if (const int error = c.make(exported); error != 0) {
      ASSERT_EQ(error, EPERM) << std::strerror(error);  // only the superuser makes devices
      continue;
    }
    ASSERT_EQ(c.make(merged), 0);
    const std::string exported_before = Identity(exported);
    const std::string merged_before = Identity(merged);

    const auto exporting = RunMemmerge({"export", (dir / "master" / "A.MEM").string(), "-o", exported.string()});
    EXPECT_EQ(exporting.status, 1);
    EXPECT_EQ(exporting.err, "memmerge: " + exported.string() + ": not a regular file: " + c.reason + "\n");
    const auto merging =
        RunMemmerge({"merge", "--master", (dir / "master").string(), "--slave", (dir / "slave").string(),
                     "--output-prefix", (dir / "out" / "Σ").string(), "--delete-sources"});
    EXPECT_EQ(merging.status, 1);
    EXPECT_NE(
        merging.err.find("failed  A.MEM + B.MEM: " + merged.string() + ": not a regular file: " + c.reason + "\n"),
        std::string::npos)
        << merging.err;

    EXPECT_EQ(Identity(exported), exported_before);
    EXPECT_EQ(Identity(merged), merged_before);
    EXPECT_EQ(ReadBytes(dir / "master" / "A.MEM"), Valid());
    EXPECT_EQ(ReadBytes(dir / "slave" / "B.MEM"), Valid());
  }
}

}  // namespace
}  // namespace memmerge::cli
