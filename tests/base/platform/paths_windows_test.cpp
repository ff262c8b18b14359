// Paths joined as Windows writes them.
#include <gtest/gtest.h>

#include <string>

#include "base/file_io.h"
#include "base/platform/platform.h"

namespace memmerge {
namespace {

TEST(PathInDirectory, JoinsWithOneSeparatorOnWindows) {
  struct Case {
    const wchar_t* directory;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {L"C:\\data\\master", "A.MEM", "C:\\data\\master\\A.MEM"},
      {L"C:\\data\\master\\", "A.MEM", "C:\\data\\master\\A.MEM"},  // ends in the separator already
      {L"C:/data/master/", "A.MEM", "C:/data/master/A.MEM"},        // or in the other one
      {L"C:\\", "A.MEM", "C:\\A.MEM"},                              // a drive's root
      {L"C:", "A.MEM", "C:A.MEM"},                                  // the drive's current directory
      {L"\\\\server\\share", "A.MEM", "\\\\server\\share\\A.MEM"},
      {L"D:\\\u6e2c\u5b9a", "\u03a3A.MEM", "D:\\\u6e2c\u5b9a\\\u03a3A.MEM"},  // names in any script
      {L"", "A.MEM", "A.MEM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(DisplayPath(platform::PathInDirectory(c.directory, c.name)), c.expected);
  }
}

}  // namespace
}  // namespace memmerge
