// What the command line answers before any command.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "cli_test_support.h"

namespace memmerge::cli::testing {
namespace {

TEST(CommandLine, VersionPrintsTheProjectsVersionAndEnds) {
  const auto run = RunMemmerge({"--version"});
  EXPECT_EQ(run.status, kExitOk);
  EXPECT_EQ(run.out, "memmerge " MEMMERGE_PROJECT_VERSION "\n");
  EXPECT_TRUE(std::regex_match(run.out, std::regex("memmerge [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(RunMemmerge({"--help"}).out.find("--version"), std::string::npos);
  // A command's own options have no version: said as any unknown option.
  EXPECT_EQ(RunMemmerge({"info", "--version"}).status, kExitUsage);
}

}  // namespace
}  // namespace memmerge::cli::testing
