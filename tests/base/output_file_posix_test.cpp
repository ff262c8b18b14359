// The staged output's promises where POSIX keeps them: flock, process ids, symbolic links.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace memmerge {
namespace {

using testing::EndedProcessId;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

namespace fs = std::filesystem;

std::set<std::string> NamesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// What a killed writer leaves of this very target is removed; nothing else is, above all
// no file that a live process may still be writing.
TEST(StagedOutputFile, RemovesOnlyTheTargetsAbandonedTemporaryFiles) {
  TempDir dir;
  const std::string ended = std::to_string(EndedProcessId());
  const std::string self = std::to_string(::getpid());
  const std::string partial = ".ΣA.MEM.memmerge-partial-";
  WriteBytes(dir / "ΣA.MEM", {1});
  WriteBytes(dir / "keep-target", {2});
  const std::vector<std::string> abandoned = {partial + ended + "-12", partial + ended + "-0"};
  const std::vector<std::string> kept = {
      partial + self + "-12",                       // a live process: this one
      ".ΣB.MEM.memmerge-partial-" + ended + "-12",  // another target's
      "ΣA.MEM.memmerge-partial-" + ended + "-12",   // not hidden: not ours
      partial + ended,                              // no number after the process id
      partial + "0-1",                              // kill(0) would mean this process group
      partial + "-1-1",
      partial + "+5-1",
      partial + "99999999999-1",  // beyond any process id
      partial + ended + "-12.mem",
      partial + ended + "-x",
      partial + "locked-by-a-live-process",  // replaced below by a locked file
  };
  for (const auto& name : abandoned) WriteBytes(dir / name, {3});
  for (const auto& name : kept) WriteBytes(dir / name, {4});
  // A writer in a process this one cannot see: its id is not alive here, but it holds the lock.
  const std::string locked = partial + ended + "-77";
  WriteBytes(dir / locked, {5});
  const int lock_fd = ::open((dir / locked).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(lock_fd, LOCK_EX | LOCK_NB), 0);
  fs::create_directory(dir / (partial + ended + "-13"));                     // not a regular file
  fs::create_symlink(dir / "keep-target", dir / (partial + ended + "-14"));  // never followed

  const auto removed = RemoveAbandonedPartials(dir / "ΣA.MEM");
  ::close(lock_fd);

  std::set<std::string> removed_names;
  for (const auto& path : removed) removed_names.insert(path.filename().string());
  EXPECT_EQ(removed_names, std::set<std::string>(abandoned.begin(), abandoned.end()));
  std::set<std::string> expected = {"ΣA.MEM", "keep-target", locked, partial + ended + "-13", partial + ended + "-14"};
  expected.insert(kept.begin(), kept.end());
  EXPECT_EQ(NamesIn(dir.path()), expected);
  EXPECT_EQ(ReadBytes(dir / "keep-target"), std::vector<std::uint8_t>{2});
  EXPECT_EQ(ReadBytes(dir / "ΣA.MEM"), std::vector<std::uint8_t>{1});
}

TEST(StagedOutputFile, CreateClearsAbandonedFilesAndHoldsItsOwnLock) {
  TempDir dir;
  const std::string leftover = ".out.mem.memmerge-partial-" + std::to_string(EndedProcessId()) + "-5";
  WriteBytes(dir / leftover, std::vector<std::uint8_t>(1000, 7));
  auto output = StagedOutputFile::Create(dir / "out.mem");
  ASSERT_TRUE(output) << EnglishText(output.error());
  EXPECT_FALSE(fs::exists(dir / leftover));
  // While it is being written the file is locked: no other run removes it, whatever the
  // process id in its name says.
  const int fd = ::open(output->staging_path().c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
  ASSERT_TRUE(output->Write(std::vector<std::uint8_t>{1}));
  ASSERT_TRUE(output->Commit());
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"out.mem"});
}

}  // namespace
}  // namespace memmerge
