// The listing where POSIX has symbolic links that anyone may make.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/mem_listing.h"
#include "support/temp_dir.h"

namespace memmerge {
namespace {

TEST(MemListing, SymbolicLinksCountByWhatTheyName) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "a.mem", {1, 2, 3});
  std::filesystem::create_directory(dir / "d");
  std::filesystem::create_symlink(dir / "a.mem", dir / "link.mem");         // names a regular file
  std::filesystem::create_symlink(dir / "gone.mem", dir / "dangling.mem");  // names nothing
  std::filesystem::create_symlink(dir / "d", dir / "folder.mem");           // names a directory

  auto names = ListMemFiles(dir.path());
  ASSERT_TRUE(names) << EnglishText(names.error());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"a.mem", "link.mem"}));
}

}  // namespace
}  // namespace memmerge
