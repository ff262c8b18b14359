// The platform layer as every system keeps it: the same answers from POSIX and Windows.
#include "base/platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace memmerge::platform {
namespace {

using memmerge::testing::ReadBytes;
using memmerge::testing::TempDir;
using memmerge::testing::WriteBytes;

// Japanese folder and file names and the merged files' "Σ" arrive and leave as UTF-8.
TEST(Platform, NamesInAnyScriptGoThroughTheFileSystemWhole) {
  // Names in Greek, Japanese, with a space and in ASCII. Each must survive the trip from UTF-8 to
  // a path and back, then creation and listing.
  const std::string names[] = {"ΣA0001.MEM", "測定データ", "波形 1.mem", "plain.mem"};
  TempDir dir;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Utf8Of(PathFromUtf8(name)), name);
    // CreateNewFile leaves each file in place for the listing below.
    auto file = CreateNewFile(dir.path() / PathFromUtf8(name));
    ASSERT_TRUE(file) << English(file.error().reason);
  }
  std::set<std::string> listed;
  // The callback runs once per entry. The names are kept in a set because the listing order is not
  // fixed.
  const auto status = ListDirectory(dir.path(), [&](const DirectoryEntry& entry) {
    EXPECT_TRUE(entry.IsRegularFile()) << entry.name();
    listed.emplace(entry.name());
  });
  ASSERT_TRUE(status) << English(status.error().reason);
  EXPECT_EQ(listed, std::set<std::string>(std::begin(names), std::end(names)));
}

TEST(Platform, ListingTellsFilesFromDirectoriesAndNamesWhatCannotBeListed) {
  TempDir dir;
  WriteBytes(dir / "file.mem", {1});
  std::filesystem::create_directory(dir / "folder.mem");
  std::vector<std::string> regular;
  // folder.mem has a recording's extension, but the entry says it is no regular file, so only
  // file.mem is kept.
  ASSERT_TRUE(ListDirectory(dir.path(), [&](const DirectoryEntry& entry) {
    if (entry.IsRegularFile()) regular.emplace_back(entry.name());
  }));
  EXPECT_EQ(regular, std::vector<std::string>{"file.mem"});

  struct Case {
    const char* name;
    std::filesystem::path directory;
    const char* reason;
  };
  const Case cases[] = {
      {"missing", dir / "none", "No such file or directory"},
      {"a file", dir / "file.mem", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The callback does nothing here. Only the status matters, and it must carry the system's
    // English reason.
    const auto status = ListDirectory(c.directory, [](const DirectoryEntry&) {});
    ASSERT_FALSE(status);
    EXPECT_EQ(English(status.error().reason), c.reason);
  }
}

TEST(Platform, OpeningTellsAFileFromADirectory) {
  TempDir dir;
  WriteBytes(dir / "file.mem", {1, 2, 3});
  auto file = OpenForReading(dir / "file.mem");
  ASSERT_TRUE(file);
  auto status = StatusOf(*file);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->type, FileType::Regular);
  EXPECT_EQ(status->size, 3u);
  std::uint8_t bytes[8] = {};
  // Reading at offset 1 into eight bytes from a three-byte file returns 2: the bytes 2 and 3,
  // ending at the end of the file with no error.
  const auto got = ReadAt(*file, 1, bytes);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 2u);  // stops at the end of the file
  EXPECT_EQ(bytes[0], 2);

  // Opening a directory for reading succeeds, and only its status shows it is not a file.
  auto folder = OpenForReading(dir.path());
  ASSERT_TRUE(folder);
  status = StatusOf(*folder);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->type, FileType::Directory);

  const auto missing = OpenForReading(dir / "none.mem");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, SystemCode::NotFound);
  EXPECT_EQ(English(missing.error().reason), "No such file or directory");
}

// The catalogue reads thousands of file starts and names which step failed.
TEST(Platform, AFileStartIsReadOrTheFailedStepNamed) {
  TempDir dir;
  WriteBytes(dir / "short.mem", {1, 2, 3});
  std::uint8_t bytes[8] = {};
  // The buffer holds eight bytes and the file three, so the count is 3 with the bytes as written.
  const auto got = ReadFileStart(dir / "short.mem", bytes);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 3u);
  EXPECT_EQ(bytes[2], 3);

  const auto missing = ReadFileStart(dir / "none.mem", bytes);
  ASSERT_FALSE(missing);
  // A missing file fails at the open step, with the system's not-found code kept alongside.
  EXPECT_EQ(missing.error().step, FileStartFailure::Open);
  EXPECT_EQ(missing.error().system.code, SystemCode::NotFound);
}

TEST(Platform, ANewFileIsNewOrNothing) {
  TempDir dir;
  auto file = CreateNewFile(dir / "a.mem");
  ASSERT_TRUE(file);
  const std::vector<std::uint8_t> bytes = {4, 5, 6};
  ASSERT_TRUE(WriteAll(*file, bytes));
  // Flushed and closed before reading back, so the bytes are on disk and the handle is released.
  ASSERT_TRUE(FlushToDisk(*file));
  ASSERT_TRUE(file->Close());
  EXPECT_EQ(ReadBytes(dir / "a.mem"), bytes);

  // CreateNewFile never opens an existing file: it fails with AlreadyExists, and the bytes already
  // written stay as they were.
  const auto again = CreateNewFile(dir / "a.mem");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, SystemCode::AlreadyExists);
  // A missing parent directory is reported as NotFound; it is not created.
  const auto nowhere = CreateNewFile(dir / "none" / "a.mem");
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().code, SystemCode::NotFound);
  EXPECT_EQ(ReadBytes(dir / "a.mem"), bytes);
}

TEST(Platform, RenameOverReplacesAndRemoveFileDeletes) {
  TempDir dir;
  WriteBytes(dir / "new", {1});
  WriteBytes(dir / "old", {2, 2});
  // RenameOver replaces an existing target: old now holds new's single byte and new is gone.
  ASSERT_TRUE(RenameOver(dir / "new", dir / "old"));
  EXPECT_FALSE(std::filesystem::exists(dir / "new"));
  EXPECT_EQ(ReadBytes(dir / "old"), std::vector<std::uint8_t>{1});
  ASSERT_TRUE(RemoveFile(dir / "old"));
  EXPECT_FALSE(std::filesystem::exists(dir / "old"));
  // Removing a file already removed fails with the system's reason.
  const auto gone = RemoveFile(dir / "old");
  ASSERT_FALSE(gone);
  EXPECT_EQ(English(gone.error().reason), "No such file or directory");
}

// One level only: a missing parent is named, as is a name already taken.
TEST(Platform, MakeDirectoryMakesOneLevel) {
  TempDir dir;
  const std::filesystem::path folder = dir.path() / PathFromUtf8("出力");
  ASSERT_TRUE(MakeDirectory(folder));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  const auto again = MakeDirectory(folder);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, SystemCode::AlreadyExists);
  // Two levels are asked for. Nothing is made, not even the missing parent.
  const auto deeper = MakeDirectory(dir / "missing" / "temp");
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.error().code, SystemCode::NotFound);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(Platform, ProcessesMemoryAndPlaces) {
  EXPECT_TRUE(ProcessAlive(CurrentProcessId()));

  // 8 << 20 is 8388608 bytes, eight mebibytes.
  const std::size_t size = std::size_t{8} << 20;
  auto* pages = static_cast<std::uint8_t*>(AllocatePages(size));
  ASSERT_NE(pages, nullptr);
  // Fresh pages read as all zeros, and writing the last byte shows the whole range is usable.
  EXPECT_TRUE(std::all_of(pages, pages + size, [](std::uint8_t b) { return b == 0; }));
  pages[size - 1] = 1;
  FreePages(pages, size);

  // The drive list is sorted and includes the root that holds the temporary directory.
  const auto drives = Drives();
  EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end()));
  const auto temp_root = std::filesystem::temp_directory_path().root_path();
  EXPECT_NE(std::find(drives.begin(), drives.end(), temp_root), drives.end()) << Utf8Of(temp_root);

  const std::string output = DefaultOutputDirectory();
  ASSERT_FALSE(output.empty());
  // Ends in a separator, so a file name can be appended directly.
  EXPECT_TRUE(output.back() == '/' || output.back() == '\\') << output;
}

}  // namespace
}  // namespace memmerge::platform
