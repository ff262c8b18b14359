// The lines memmerge demo offers to try are pasted into sh as they are printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "support/temp_dir.h"

namespace memmerge::cli::testing {
namespace {

// The arguments sh hands to memmerge for a pasted line, each followed by "|".
std::string ArgumentsShGives(const std::string& line) {
  FILE* shell = ::popen(("memmerge() { printf '%s|' \"$@\"; }; " + line).c_str(), "r");
  if (shell == nullptr) return "(no shell)";
  std::string printed;
  for (int c; (c = std::fgetc(shell)) != EOF;) printed += static_cast<char>(c);
  return ::pclose(shell) == 0 ? printed : "(sh failed) " + printed;
}

std::string LineAfter(const std::string& out, const std::string& start) {
  const auto at = out.find("\n" + start);
  if (at == std::string::npos) return "";
  const auto begin = at + 1 + start.size();
  return out.substr(begin, out.find('\n', begin) - begin);
}

TEST(DemoCommand, OffersLinesThatShReadsAsTheDemosDirectories) {
  const char* const names[] = {"demo", "demo dir", "it's a demo", "$HOME `x` \"q\"", "測定 Σ"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    memmerge::testing::TempDir root;
    const std::string dir = (root / name).string();
    const auto run = RunMemmerge({"demo", dir});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const std::string pair = "merge|--master|" + dir + "/master|--slave|" + dir + "/slave|";
    EXPECT_EQ(ArgumentsShGives(LineAfter(run.out, "try: ")), pair);
    EXPECT_EQ(ArgumentsShGives(LineAfter(run.out, " or: ")), pair + "--slave|" + dir + "/slave2|");
  }
}

}  // namespace
}  // namespace memmerge::cli::testing
