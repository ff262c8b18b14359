#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "memfile/mem_writer.h"
#include "support/temp_dir.h"

namespace memmerge::cli::testing {

/// A master and a slave directory and an output directory under one temporary root,
/// of which every pairing case can be made:
///   master A1 10:00:00, A2 10:00:03 (both take slave B1 10:00:01), A3 11:00:00 (no
///   partner, since B2 started 12:00:00, which no master takes), and XX.MEM, not a
///   recording, on both sides: the zero time stamps pair them, and the pair fails.
///   A2's slave partner samples at half the rate: resampled; A1's aligned.
struct PairingSet {
  PairingSet();
  std::string master() const { return (root / "master").string(); }
  std::string slave() const { return (root / "slave").string(); }
  std::string prefix() const { return (root / "out").string() + "/Σ"; }
  std::vector<std::string> MergeArgs() const {
    return {"merge", "--master", master(), "--slave", slave(), "--output-prefix", prefix()};
  }
  memmerge::testing::TempDir root;
};

/// Every file and directory below root: relative path -> size, modification time and
/// bytes, as one comparable text each.
std::map<std::string, std::string> TreeState(const std::filesystem::path& root);

}  // namespace memmerge::cli::testing
