// memmerge_fuzz_seeds DIR: writes each fuzz target's seeds to DIR/<target>/.
#include <cstdio>
#include <filesystem>

#include "fuzz_entries.h"
#include "fuzz_files.h"
#include "seed_corpus.h"

int main(int argc, char** argv) {
  // Exits with 2 on a wrong argument count. It exits with 1 at the first write that fails, leaving
  // seeds already written in place.
  if (argc != 2) {
    std::fprintf(stderr, "usage: memmerge_fuzz_seeds DIR\n");
    return 2;
  }
  for (const auto& target : memmerge::fuzz::kFuzzTargets) {
    const std::filesystem::path directory = std::filesystem::path(argv[1]) / target.name;
    // Also creates DIR itself when it is missing.
    std::filesystem::create_directories(directory);
    for (const auto& seed : memmerge::fuzz::SeedCorpus(target.name)) {
      if (!memmerge::fuzz::WriteFile(directory / seed.name, seed.bytes)) {
        std::fprintf(stderr, "memmerge_fuzz_seeds: cannot write %s\n", (directory / seed.name).c_str());
        return 1;
      }
    }
  }
  return 0;
}
