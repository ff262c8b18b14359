// The staged output's promises where Windows keeps them: the writer's hold on its
// temporary file, and a target that another program holds open.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/output_file.h"
#include "support/temp_dir.h"
#include "support/windows_process.h"

namespace memmerge {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

namespace fs = std::filesystem;

std::set<std::string> NamesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(DisplayPath(entry.path().filename()));
  return names;
}

// A writer's file is kept while its writer holds it, whatever the process id in its
// name says; one whose writer is gone goes, and nothing else does.
TEST(StagedOutputFile, RemovesOnlyAbandonedTemporaryFilesOnWindows) {
  TempDir dir;
  const std::string ended = std::to_string(testing::EndedWindowsProcessId());
  const std::string self = std::to_string(::GetCurrentProcessId());
  const std::string partial = ".\u03a3A.MEM.memmerge-partial-";
  WriteBytes(dir / "\u03a3A.MEM", {1});
  const std::string abandoned = partial + ended + "-12";
  const std::vector<std::string> kept = {partial + self + "-12", ".\u03a3B.MEM.memmerge-partial-" + ended + "-12",
                                         partial + "99999999999-1"};
  WriteBytes(dir / (abandoned), {3});
  for (const auto& name : kept) WriteBytes(dir / (name), {4});
  // Written by a process this one cannot see as alive: it holds its file as a writer does.
  const std::string held = partial + ended + "-77";
  auto writer = platform::CreateNewFile(dir / (held));
  ASSERT_TRUE(writer);

  const auto removed = RemoveAbandonedPartials(dir / ("\u03a3A.MEM"));
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(DisplayPath(removed[0].filename()), abandoned);
  std::set<std::string> expected = {"\u03a3A.MEM", held};
  expected.insert(kept.begin(), kept.end());
  EXPECT_EQ(NamesIn(dir.path()), expected);
  EXPECT_EQ(ReadBytes(dir / ("\u03a3A.MEM")), std::vector<std::uint8_t>{1});
}

// A viewer that keeps the last merged file open: the new one cannot be put in place,
// the old one stays whole and the temporary file goes.
TEST(StagedOutputFile, ATargetHeldByAnotherProgramStaysAsItWas) {
  for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    SCOPED_TRACE(share);
    TempDir dir;
    WriteBytes(dir / "out.mem", {9, 9});
    const HANDLE other =
        ::CreateFileW((dir / "out.mem").c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    Status committed;
    {
      auto output = StagedOutputFile::Create(dir / "out.mem");
      ASSERT_TRUE(output) << EnglishText(output.error());
      ASSERT_TRUE(output->Write(std::vector<std::uint8_t>{1}));
      committed = output->Commit();
    }
    ::CloseHandle(other);
    ASSERT_FALSE(committed);
    EXPECT_EQ(EnglishText(committed.error()),
              DisplayPath(dir / "out.mem") + ": cannot put the file in place: the file is in use by another program");
    EXPECT_EQ(ReadBytes(dir / "out.mem"), (std::vector<std::uint8_t>{9, 9}));
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"out.mem"});
  }
}

// A symbolic link at link, leading to to. False where the system makes none: without
// the right to, or under wine, which says it made one and made nothing.
bool MadeLink(const fs::path& link, const fs::path& to, DWORD flags) {
  if (!::CreateSymbolicLinkW(link.c_str(), to.c_str(), flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    return false;
  }
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Only a regular file is ever replaced: a directory, a device or pipe of the device
// namespace, a link to a directory or to nothing is refused by name, before anything is
// made, by the plan's check as by Create.
TEST(StagedOutputFile, RefusesAnythingButARegularFileOnWindows) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path& dir)> target;  // "" when the system cannot make it
    std::string reason;
  };
  const Case cases[] = {
      {"a directory",
       [](const fs::path& dir) {
         fs::create_directory(dir / "out");
         return dir / "out";
       },
       "a directory"},
      {"a disk", [](const fs::path&) { return fs::path(L"\\\\.\\PhysicalDrive0"); }, "a device"},
      {"a pipe", [](const fs::path&) { return fs::path(L"\\\\.\\pipe\\memmerge-test"); }, "a device"},
      {"a link to a directory",
       [](const fs::path& dir) {
         fs::create_directory(dir / "sub");
         return MadeLink(dir / "out", dir / "sub", SYMBOLIC_LINK_FLAG_DIRECTORY) ? dir / "out" : fs::path();
       },
       "a directory"},
      {"a link to nothing",
       [](const fs::path& dir) { return MadeLink(dir / "out", dir / "missing", 0) ? dir / "out" : fs::path(); },
       "a symbolic link to nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path target = c.target(dir.path());
    if (target.empty()) {
      std::cout << "[  SKIPPED ] " << c.name << ": no symbolic link here\n";
      continue;
    }
    const auto before = NamesIn(dir.path());
    const std::string expected = DisplayPath(target) + ": not a regular file: " + c.reason;
    const Status checked = StagedOutputFile::CheckTarget(target);
    ASSERT_FALSE(checked);
    EXPECT_EQ(EnglishText(checked.error()), expected);
    const auto created = StagedOutputFile::Create(target);
    ASSERT_FALSE(created);
    EXPECT_EQ(EnglishText(created.error()), expected);
    EXPECT_EQ(NamesIn(dir.path()), before);
  }
}

TEST(StagedOutputFile, ALinkToARegularFileIsWrittenWhereItLeadsOnWindows) {
  TempDir dir;
  fs::create_directory(dir / "real");
  WriteBytes(dir / "real" / "data", {1, 1, 1});
  if (!MadeLink(dir / "out", dir / "real" / "data", 0)) GTEST_SKIP() << "no symbolic link here";
  auto output = StagedOutputFile::Create(dir / "out");
  ASSERT_TRUE(output) << EnglishText(output.error());
  ASSERT_TRUE(output->Write(std::vector<std::uint8_t>{2}));
  ASSERT_TRUE(output->Commit());
  EXPECT_TRUE(fs::is_symlink(dir / "out"));
  EXPECT_EQ(ReadBytes(dir / "real" / "data"), std::vector<std::uint8_t>{2});
  EXPECT_EQ(NamesIn(dir / "real"), std::set<std::string>{"data"});
}

}  // namespace
}  // namespace memmerge
