/*
 * Calls MergePair directly with hand-built PairRequests to check the refusals it makes before
 * writing, and that an existing output is replaced whole.
 */
#include "merge/pair_merge.h"

#include <gtest/gtest.h>

#include "merge_fixture.h"

namespace memmerge::testing {
namespace {

TEST(PairMerge, RefusesToWriteOverASource) {
  PairFixture pair(Recording("8835", {{1, 2}}), Recording("8835", {{3, 4}}));
  const auto master_before = ReadBytes(pair.dir() / "master.mem");
  for (const char* source : {"master.mem", "slave.mem"}) {
    SCOPED_TRACE(source);
    // The output path is set to the master, then to the slave; each must be refused with the path
    // in the message, and the master's bytes must still be unchanged afterwards.
    const PairRequest request{pair.dir() / "master.mem",
                              pair.dir() / "slave.mem",
                              pair.dir() / source,
                              pair.master_header(),
                              pair.slave_header(),
                              {},
                              {}};
    const auto merged = MergePair(request);
    ASSERT_FALSE(merged);
    EXPECT_EQ(EnglishText(merged.error()),
              (pair.dir() / source).string() + ": output would overwrite its source " + (pair.dir() / source).string());
  }
  EXPECT_EQ(ReadBytes(pair.dir() / "master.mem"), master_before);
}

TEST(PairMerge, RefusesToMergeAFileWithItself) {
  PairFixture pair(Recording("8835", {{1, 2}}), Recording("8835", {{3, 4}}));
  // The slave path differs from the master only by a "." component, so the same-file check must
  // compare the files themselves, not the path texts.
  const PairRequest request{pair.dir() / "master.mem",
                            pair.dir() / "." / "master.mem",
                            pair.output_path(),
                            pair.master_header(),
                            pair.master_header(),
                            {},
                            {}};
  const auto merged = MergePair(request);
  ASSERT_FALSE(merged);
  EXPECT_EQ(EnglishText(merged.error()), (pair.dir() / "master.mem").string() + ": master and slave are the same file");
}

TEST(PairMerge, ReplacesAnOlderLongerOutputWhole) {
  PairFixture pair(Recording("8835", {{1, 2}}), Recording("8835", {{3, 4}}));
  // An older 100000-byte output must leave no tail: the new file is exactly 19 blocks plus 8 data
  // bytes.
  WriteBytes(pair.output_path(), std::vector<std::uint8_t>(100000, 0xAA));
  ASSERT_TRUE(pair.Merge());
  EXPECT_EQ(pair.OutputBytes().size(), 19u * 512 + 8);
}

}  // namespace
}  // namespace memmerge::testing
