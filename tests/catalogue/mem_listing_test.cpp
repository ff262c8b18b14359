/*
 * Checks the catalogue's MEM-file listing. IsMemFileName judges a bare name. ListMemFiles lists a
 * directory, keeping only regular files whose names pass, and reports a directory it cannot list
 * as a CannotOpen error carrying the system's reason.
 */
#include "catalogue/mem_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace memmerge {
namespace {

TEST(MemListing, NamesWithTheMemExtensionInAnyCase) {
  struct Case {
    const char* name;
    bool mem;
  };
  // A name passes only when it has a non-empty stem before a final .mem, in any letter case. A
  // leading dot fails it, so .mem and .hidden.mem are out, while x.y.mem passes on its last dot.
  const Case cases[] = {
      {"A0001.MEM", true}, {"a0001.mem", true},  {"b.Mem", true},        {"x.y.mem", true},
      {"a.txt", false},    {"a.mem.bak", false}, {"a.memo", false},      {"mem", false},
      {"amem", false},     {".mem", false},      {".hidden.mem", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsMemFileName(c.name), c.mem);
  }
}

TEST(MemListing, ListsRegularMemFilesInFileSystemOrder) {
  testing::TempDir dir;
  for (const char* name : {"a.mem", "B.MEM", "c.Mem", "notes.txt", ".hidden.mem", "d.mem.bak"}) {
    testing::WriteBytes(dir / name, {1, 2, 3});
  }
  std::filesystem::create_directory(dir / "x.mem");

  const auto names = ListMemFiles(dir.path());
  ASSERT_TRUE(names) << EnglishText(names.error());

  // The expected order is whatever directory_iterator yields for the three valid names, so the
  // test holds on any file system and shows that ListMemFiles does not sort.
  std::vector<std::string> in_file_system_order;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name == "a.mem" || name == "B.MEM" || name == "c.Mem") {
      in_file_system_order.push_back(name);
    }
  }
  EXPECT_EQ(*names, in_file_system_order);
  EXPECT_EQ(names->size(), 3u);
}

TEST(MemListing, DirectoryThatCannotBeListedIsAnError) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "file.mem", {});
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string reason;
  };
  const Case cases[] = {
      {"missing", dir / "missing", "No such file or directory"},
      {"a file", dir / "file.mem", "Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto names = ListMemFiles(c.path);
    ASSERT_FALSE(names);
    EXPECT_EQ(names.error().kind, ErrorKind::CannotOpen);
    EXPECT_EQ(EnglishText(names.error()), c.path.string() + ": cannot list directory: " + c.reason);
  }
}

}  // namespace
}  // namespace memmerge
