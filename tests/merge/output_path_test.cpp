/*
 * Checks that OutputPathFor joins prefix and master name as plain text, so a prefix without a
 * trailing slash gives a sibling name such as /data/outA.MEM.
 */
#include "merge/output_path.h"

#include <gtest/gtest.h>

#include <string>

namespace memmerge {
namespace {

TEST(OutputPath, PrefixIsFollowedDirectlyByTheMasterName) {
  EXPECT_EQ(OutputPathFor("/tmp/Σ", "A0001.MEM"), std::filesystem::path(u8"/tmp/ΣA0001.MEM"));
  EXPECT_EQ(OutputPathFor("/data/out", "A.MEM"), std::filesystem::path("/data/outA.MEM"));
  EXPECT_EQ(OutputPathFor("/data/out/", "A.MEM"), std::filesystem::path("/data/out/A.MEM"));
}

}  // namespace
}  // namespace memmerge
