// The staged output's promises where Windows keeps them: the writer's hold on its
// temporary file, and a target that another program holds open.
#include <windows.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace memmerge
