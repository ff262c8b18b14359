#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"

namespace memmerge::fuzz {

struct Seed {
  std::string name;
  Bytes bytes;
};

/// The seeds of a fuzz target, built from generated recordings of every model: usable
/// ones, aligned and resampled pairs in both word formats, 1 to 32 channels, and a few
/// that are not recognised or not usable. Empty for an unknown target.
std::vector<Seed> SeedCorpus(std::string_view target);

}  // namespace memmerge::fuzz
