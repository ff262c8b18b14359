// Paths joined as POSIX writes them.
#include <gtest/gtest.h>

#include <string>

#include "base/platform/platform.h"

namespace memmerge::platform {
namespace {

TEST(PathInDirectory, JoinsWithOneSeparator) {
  struct Case {
    const char* directory;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/master", "A.MEM", "/data/master/A.MEM"},
      {"/data/master/", "A.MEM", "/data/master/A.MEM"},  // ends in the separator already
      {"/", "A.MEM", "/A.MEM"},                          // a root
      {"", "A.MEM", "A.MEM"},
      {"/data", "/A.MEM", "/data//A.MEM"},  // a name is never a path of its own
      {"/data", "", "/data/"},              // the directory's part alone, for names to follow
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(PathInDirectory(c.directory, c.name).string(), c.expected);
  }
}

}  // namespace
}  // namespace memmerge::platform
