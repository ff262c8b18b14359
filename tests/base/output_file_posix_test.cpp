// The staged output's promises where POSIX keeps them: flock, process ids, symbolic links.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace memmerge {
namespace {

using testing::ChildEnd;
using testing::EndedProcessId;
using testing::ReadBytes;
using testing::RunInChild;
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

// The type and identity of what lies at path, links not followed: whether it is still
// the very thing that was there.
std::string Identity(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "missing";
  return std::to_string(info.st_mode) + ":" + std::to_string(info.st_ino);
}

// "" once made; "skip: ..." where the system does not let this process make it.
std::string MakeFifo(const fs::path& path) {
  return ::mkfifo(path.c_str(), 0666) == 0 ? "" : std::string("mkfifo: ") + std::strerror(errno);
}

std::string MakeDevice(const fs::path& path) {
  // The node of /dev/null, as only the superuser may make one.
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return "";
  return std::string("skip: mknod: ") + std::strerror(errno);
}

std::string MakeSocket(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path) return "skip: the socket's path is too long";
  std::strcpy(address.sun_path, path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);  // the name stays
  return bound == 0 ? "" : std::string("bind: ") + std::strerror(errno);
}

// Only a regular file is ever replaced: whatever else lies at the target, or at the end
// of a link there, stays as it was, and the plan's check says what Create says.
TEST(StagedOutputFile, RefusesAnythingButARegularFile) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path& dir)> make;  // makes dir/out
    std::string reason;
  };
  const Case cases[] = {
      {"a directory", [](const fs::path& dir) { return fs::create_directory(dir / "out") ? "" : "mkdir"; },
       "a directory"},
      {"a FIFO", [](const fs::path& dir) { return MakeFifo(dir / "out"); }, "a FIFO"},
      {"a character device", [](const fs::path& dir) { return MakeDevice(dir / "out"); }, "a device"},
      {"a socket", [](const fs::path& dir) { return MakeSocket(dir / "out"); }, "a socket"},
      {"a link to a FIFO",
       [](const fs::path& dir) {
         fs::create_symlink("fifo", dir / "out");
         return MakeFifo(dir / "fifo");
       },
       "a FIFO"},
      {"a link to a link to a device in another directory",
       [](const fs::path& dir) {
         fs::create_directory(dir / "dev");
         fs::create_symlink(dir / "dev" / "null", dir / "dev" / "link");
         fs::create_symlink("dev/link", dir / "out");
         return MakeDevice(dir / "dev" / "null");
       },
       "a device"},
      {"a link to a directory",
       [](const fs::path& dir) {
         fs::create_directory(dir / "sub");
         fs::create_symlink("sub", dir / "out");
         return std::string();
       },
       "a directory"},
      {"a link to nothing",
       [](const fs::path& dir) {
         fs::create_symlink("missing", dir / "out");
         return std::string();
       },
       "a symbolic link to nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (const std::string failure = c.make(dir.path()); !failure.empty()) {
      ASSERT_EQ(failure.rfind("skip: ", 0), 0u) << failure;
      std::cout << "[  SKIPPED ] " << c.name << ": " << failure << "\n";
      continue;
    }
    std::map<std::string, std::string> before;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      before[entry.path().string()] = Identity(entry.path());
    }
    const std::string expected = (dir / "out").string() + ": not a regular file: " + c.reason;

    const Status checked = StagedOutputFile::CheckTarget(dir / "out");
    ASSERT_FALSE(checked);
    EXPECT_EQ(EnglishText(checked.error()), expected);
    const auto created = StagedOutputFile::Create(dir / "out");
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().kind, ErrorKind::WriteFailed);
    EXPECT_EQ(EnglishText(created.error()), expected);

    std::map<std::string, std::string> after;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      after[entry.path().string()] = Identity(entry.path());
    }
    EXPECT_EQ(after, before);
  }
}

// As editors do: the file at the link's end gets the new content, staged beside it so
// that the rename stays within its file system, and the link stays a link.
TEST(StagedOutputFile, ALinkToARegularFileIsWrittenWhereItLeads) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> link;  // makes dir/links/out lead to dir/real/data
  };
  const Case cases[] = {
      {"relative", [](const fs::path& dir) { fs::create_symlink("../real/data", dir / "links" / "out"); }},
      {"absolute", [](const fs::path& dir) { fs::create_symlink(dir / "real" / "data", dir / "links" / "out"); }},
      {"a chain",
       [](const fs::path& dir) {
         fs::create_symlink("data", dir / "real" / "step");
         fs::create_symlink("../real/step", dir / "links" / "out");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directory(dir / "real");
    fs::create_directory(dir / "links");
    WriteBytes(dir / "real" / "data", std::vector<std::uint8_t>(50, 1));
    c.link(dir.path());
    const auto links_before = NamesIn(dir / "links");
    const auto real_before = NamesIn(dir / "real");

    ASSERT_TRUE(StagedOutputFile::CheckTarget(dir / "links" / "out"));
    auto output = StagedOutputFile::Create(dir / "links" / "out");
    ASSERT_TRUE(output) << EnglishText(output.error());
    EXPECT_EQ(output->target(), dir / "links" / "out");
    EXPECT_EQ(fs::canonical(output->staging_path().parent_path()), fs::canonical(dir / "real"));
    ASSERT_TRUE(output->Write(std::vector<std::uint8_t>{2, 3}));
    ASSERT_TRUE(output->Commit());

    EXPECT_TRUE(fs::is_symlink(dir / "links" / "out"));
    EXPECT_EQ(ReadBytes(dir / "real" / "data"), (std::vector<std::uint8_t>{2, 3}));
    EXPECT_EQ(NamesIn(dir / "links"), links_before);
    EXPECT_EQ(NamesIn(dir / "real"), real_before);
  }
}

// The staged file's name adds the marker, a process id and a number to the target's:
// for the longest names the file system takes, it must still fit, and a later run must
// still find what a killed writer left, and never a live writer's file or that of
// another long name beginning alike.
TEST(StagedOutputFile, TheLongestNamesAreStagedAndTheirLeftoversFound) {
  std::string japanese;
  for (int i = 0; i < 83; ++i) japanese += "波";
  const struct {
    const char* name;
    std::string file;
    std::string other;  // another target's name that begins alike
  } cases[] = {
      {"255 bytes of ASCII", std::string(251, 'a') + ".csv", std::string(251, 'a') + ".mat"},
      {"255 bytes of Japanese", japanese + "ab.csv", japanese + "ab.mat"},
      {"200 bytes", std::string(196, 'b') + ".csv", std::string(196, 'b') + ".mat"},
      {"230 bytes", std::string(226, 'c') + ".csv", std::string(226, 'c') + ".mat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path target = dir / c.file;
    const fs::path other = dir / c.other;

    // Killed writers: they leave their staged files behind.
    std::vector<std::string> left;
    for (const fs::path& killed : {target, other}) {
      const ChildEnd end = RunInChild([&] {
        auto output = StagedOutputFile::Create(killed);
        if (!output) return "failed: " + EnglishText(output.error());
        if (!output->Write(std::vector<std::uint8_t>(10, 9))) return std::string("failed to write");
        // Never destroyed: the child ends as a killed writer would, its file in place.
        const auto* kept = new StagedOutputFile(std::move(*output));
        return kept->staging_path().filename().string();
      });
      ASSERT_TRUE(end.exited) << end.report;
      ASSERT_EQ(end.report.rfind("failed", 0), std::string::npos) << end.report;
      left.push_back(end.report);
    }
    for (const std::string& name : left) {
      EXPECT_LE(name.size(), 255u) << name;
      EXPECT_TRUE(IsPartialOutputName(name)) << name;
      EXPECT_TRUE(fs::exists(dir / name)) << name;
    }

    // A live writer of the same target: this process.
    auto live = StagedOutputFile::Create(target);
    ASSERT_TRUE(live) << EnglishText(live.error());
    EXPECT_LE(live->staging_path().filename().string().size(), 255u);
    EXPECT_FALSE(fs::exists(dir / left[0]));  // Create removed the killed writer's
    EXPECT_TRUE(fs::exists(dir / left[1]));   // and not the other target's
    EXPECT_TRUE(RemoveAbandonedPartials(target).empty());
    EXPECT_TRUE(fs::exists(live->staging_path()));
    ASSERT_TRUE(live->Write(std::vector<std::uint8_t>{5}));
    ASSERT_TRUE(live->Commit());
    EXPECT_EQ(ReadBytes(target), std::vector<std::uint8_t>{5});

    const auto removed = RemoveAbandonedPartials(other);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].filename().string(), left[1]);
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{c.file});
  }
}

}  // namespace
}  // namespace memmerge
