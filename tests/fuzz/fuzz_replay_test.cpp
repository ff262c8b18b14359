/*
 * Replays stored inputs of every fuzz target as ordinary tests; an input passes when the target's
 * entry returns an empty string. The suite is parameterised over kFuzzTargets, giving each target
 * one test over its seed corpus and one over the files kept in a directory of the regressions tree
 * named after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fuzz_entries.h"
#include "fuzz_files.h"
#include "seed_corpus.h"

namespace memmerge::fuzz {

// Lets gtest print a target in failure messages by its name.
void PrintTo(const FuzzTarget& target, std::ostream* out) { *out << target.name; }

namespace {

namespace fs = std::filesystem;

// One test per target, so that a failure names the target; within it every input is a
// row named by its file.
class FuzzReplay : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzReplay, SeedsPassEveryCheck) {
  const FuzzTarget target = GetParam();
  const auto seeds = SeedCorpus(target.name);
  ASSERT_FALSE(seeds.empty());
  for (const Seed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    EXPECT_EQ(target.entry(seed.bytes), "");
  }
}

TEST_P(FuzzReplay, KeptInputsPassEveryCheck) {
  const FuzzTarget target = GetParam();
  const fs::path directory = fs::path(MEMMERGE_FUZZ_REGRESSIONS) / target.name;
  ASSERT_TRUE(fs::is_directory(directory)) << directory;
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(directory)) {
    // Hidden files and .md notes in the directory are not inputs; the sort below fixes the replay
    // order whatever the directory listing gives.
    if (entry.is_regular_file() && entry.path().filename().string().front() != '.' &&
        entry.path().extension() != ".md") {
      inputs.push_back(entry.path());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    EXPECT_EQ(target.entry(ReadFile(input)), "");
  }
}

// Each instantiated test is named after its target's name.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kFuzzTargets),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace memmerge::fuzz
