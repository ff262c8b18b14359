// Drives as POSIX systems have them: mount points under one root.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "ui/file_system_lists.h"

namespace memmerge::ui {
namespace {

TEST(Controls, VolumeOfAPathIsTheLongestDriveLeadingToIt) {
  const std::vector<std::filesystem::path> drives = {"/", "/media/usb", "/media/usb2", "/work"};
  struct Case {
    const char* path;
    const char* volume;
  };
  const Case cases[] = {
      {"/media/usb/data", "/media/usb"},
      {"/media/usb", "/media/usb"},
      {"/media/usb2/a", "/media/usb2"},
      {"/media/usbx", "/"},
      {"/work/", "/work"},
      {"/home/user", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(VolumeOf(c.path, drives), c.volume);
  }
  EXPECT_EQ(VolumeOf("/home", {}), "/");  // no drives told: the file system's root
}

}  // namespace
}  // namespace memmerge::ui
