// Paths joined and quoted as POSIX writes them.
#include <gtest/gtest.h>

#include <cstdio>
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

// What sh makes of the quoted argument is the path again, byte for byte, whatever the
// name holds that sh would otherwise read: spaces, quotes, expansions, a leading dash.
TEST(ShellArgument, GivesShTheWholePathBack) {
  const char* const paths[] = {
      "/tmp/demo/master",
      "/tmp/demo dir/master",
      "/tmp/it's/master",
      "/tmp/''/master'",
      "/tmp/$HOME `id` $(id) \"q\" \\ * ? ~/master",
      "/tmp/\xE6\xB8\xAC\xE5\xAE\x9A \xCE\xA3/master",  // Japanese and Greek in UTF-8
      "-n",
      "relative/tab\there/new\nline",
  };
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    const std::string quoted = ShellArgument(path);
    // printf, not echo: echo would read "-n" and backslashes itself.
    FILE* shell = ::popen(("printf '%s|' " + quoted).c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string printed;
    for (int c; (c = std::fgetc(shell)) != EOF;) printed += static_cast<char>(c);
    ASSERT_EQ(::pclose(shell), 0);
    EXPECT_EQ(printed, std::string(path) + "|");  // one argument, the path
  }
}

}  // namespace
}  // namespace memmerge::platform
