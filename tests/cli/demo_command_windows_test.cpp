// The lines memmerge demo offers to try are pasted into cmd.exe as they are printed:
// each folder one argument, with Windows' separators whatever the user typed.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/platform/platform.h"
#include "cli_test_support.h"
#include "support/temp_dir.h"

namespace memmerge::cli::testing {
namespace {

// The arguments after the program's name as the system splits the command line.
std::vector<std::string> ArgumentsOf(const std::string& line) {
  int count = 0;
  wchar_t** args = ::CommandLineToArgvW(platform::PathFromUtf8(line).c_str(), &count);
  std::vector<std::string> read;
  for (int i = 1; args && i < count; ++i) read.push_back(platform::Utf8Of(args[i]));
  ::LocalFree(args);
  return read;
}

std::string LineAfter(const std::string& out, const std::string& start) {
  const auto at = out.find("\n" + start);
  if (at == std::string::npos) return "";
  const auto begin = at + 1 + start.size();
  return out.substr(begin, out.find('\n', begin) - begin);
}

TEST(DemoCommand, OffersLinesThatCmdReadsAsTheDemosDirectories) {
  struct Case {
    const char* name;
    const char* separator;  // as the user typed the directory
  };
  const Case cases[] = {{"demo", "\\"}, {"demo dir", "/"}, {"a&b (1)", "\\"}, {"測定 Σ", "/"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    memmerge::testing::TempDir root;
    const std::string native = platform::Utf8Of(root.path()) + "\\" + c.name;
    std::string typed = native;
    if (std::string(c.separator) == "/") {
      for (char& ch : typed) ch = ch == '\\' ? '/' : ch;
    }
    const auto run = RunMemmerge({"demo", typed});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const std::vector<std::string> pair = {"merge", "--master", native + "\\master", "--slave", native + "\\slave"};
    EXPECT_EQ(ArgumentsOf(LineAfter(run.out, "try: ")), pair);
    std::vector<std::string> set = pair;
    set.insert(set.end(), {"--slave", native + "\\slave2"});
    EXPECT_EQ(ArgumentsOf(LineAfter(run.out, " or: ")), set);
  }
}

}  // namespace
}  // namespace memmerge::cli::testing
