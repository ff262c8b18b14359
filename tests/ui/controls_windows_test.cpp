// Drives as Windows has them: one root per drive letter.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "ui/file_system_lists.h"

namespace memmerge::ui {
namespace {

TEST(Controls, VolumeOfAPathIsItsDriveLetter) {
  const std::vector<std::filesystem::path> drives = {L"C:\\", L"D:\\", L"Z:\\"};
  struct Case {
    const wchar_t* path;
    const wchar_t* volume;
  };
  const Case cases[] = {
      {L"D:\\data\\master", L"D:\\"}, {L"D:\\", L"D:\\"}, {L"C:\\temp\\\u6e2c\u5b9a", L"C:\\"},  // names in any script
      {L"Z:/tmp/a", L"Z:\\"},                                                                    // either separator
      {L"E:\\data", L"E:\\"},  // not among the drives: its own root
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::filesystem::path(c.path).string());
    EXPECT_EQ(VolumeOf(c.path, drives), c.volume);
  }
}

TEST(Controls, DriveOfAPathWithoutOneIsTheCurrentDirectorysDrive) {
  EXPECT_EQ(DriveOf(L"data\\master"), std::filesystem::current_path().root_path());
  EXPECT_EQ(DriveOf(L"D:\\data"), L"D:\\");
}

}  // namespace
}  // namespace memmerge::ui
