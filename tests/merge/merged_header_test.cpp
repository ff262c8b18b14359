/*
 * Checks a merged file's header, byte by byte, against the two sources that PairFixture writes.
 * The master's block 0 and channel blocks come first. The slave's active channel blocks follow,
 * then the master's remaining blocks, and the data section starts at the block that the rewritten
 * count F1 names. The tests cover rescaling slave ranges to the master's counts per division,
 * renumbering slave channels, skipping slots that are off, and rewriting F1 whatever text the
 * master held.
 */
#include "merge/merged_header.h"

#include <gtest/gtest.h>

#include "memfile/channel_block.h"
#include "memfile/header_block.h"
#include "merge_fixture.h"

namespace memmerge::testing {
namespace {

// Copies 512-byte block number `block`; the file must reach the end of that block.
std::vector<std::uint8_t> BlockOf(const std::vector<std::uint8_t>& file, int block) {
  return {file.begin() + block * 512, file.begin() + (block + 1) * 512};
}

// Four channels of two samples each with the given range texts; ranges needs four entries.
RecordingSpec FourChannels(const std::string& model, const std::vector<std::string>& ranges) {
  RecordingSpec spec = Recording(model, {{1, 2}, {3, 4}, {5, 6}, {7, 8}});
  for (int c = 0; c < 4; ++c) spec.channels[c].range = ranges[c];
  return spec;
}

TEST(MergedHeader, WorkedExampleOfFourAndFourChannels) {
  RecordingSpec master = FourChannels("8835", {"500mV", "1V", "2V", "5V"});
  RecordingSpec slave = FourChannels("8835", {"10mV", "20mV", "50mV", "100mV"});
  slave.signature = "HWSLAVE";
  PairFixture pair(master, slave);
  ASSERT_TRUE(pair.Merge());

  const auto out = pair.OutputBytes();
  const auto m = ReadBytes(pair.dir() / "master.mem");
  const auto s = ReadBytes(pair.dir() / "slave.mem");
  auto expected_block0 = BlockOf(m, 0);
  // Bytes 12 and 13 become '2' '2': the count of 18 header blocks grows by the 4 slave blocks to
  // 22.
  expected_block0[12] = '2';
  expected_block0[13] = '2';
  EXPECT_EQ(BlockOf(out, 0), expected_block0);
  for (int b = 1; b <= 4; ++b) EXPECT_EQ(BlockOf(out, b), BlockOf(m, b)) << "block " << b;
  for (int j = 1; j <= 4; ++j) {
    auto expected = BlockOf(s, j);
    // Each slave block keeps its bytes except the channel number, which is renumbered to 4 + j
    // with a trailing blank.
    expected[12] = static_cast<std::uint8_t>('0' + 4 + j);
    expected[13] = ' ';
    EXPECT_EQ(BlockOf(out, 4 + j), expected) << "slave block " << j;  // ranges byte-identical
  }
  for (int b = 5; b <= 17; ++b) EXPECT_EQ(BlockOf(out, b + 4), BlockOf(m, b)) << "master block " << b;
  // The data section starts at block 22: 4 + 4 channels x 2 samples.
  EXPECT_EQ(out.size(), 22u * 512 + 2 * 8 * 2);
  EXPECT_EQ(out[22 * 512 + 1], 1);  // master channel 1, sample 0
}

// Only the leading number of the 10-byte range field is rewritten, in at most six bytes, and the
// bytes after it stay. For example, 5 V x 1250 / 1600 = 3.90625 is cut to "3.9062", overwriting
// the unit, and 500 x 800 / 1600 = 250 replaces "500" and keeps "mV  xyz".
TEST(MergedHeader, RescalesSlaveRangesToTheMastersScale) {
  struct Case {
    const char* name;
    std::string master_model, slave_model;
    std::string master_counts, slave_counts;
    std::string slave_range;  // 10 bytes as stored
    std::string expected;     // bytes 49-58 in the merged block
  };
  const Case cases[] = {
      {"same scale keeps the text", "8835", "8835", "1600", "1600", "500mV     ", "500mV     "},
      {"MR8880 master, 8835 slave", "MR8880", "8835", "1600", "1600", "5V        ", "1.25V     "},
      {"8835 master, MR8880 slave", "8835", "MR8880", "1600", "1600", "5V        ", "20V       "},
      {"counts 1250 and 1600: unit lost", "8835", "8835", "1250", "1600", "5V    abcd", "3.9062abcd"},
      {"shorter number keeps old bytes after six", "8835", "8835", "800", "1600", "500mV  xyz", "250mV  xyz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSpec master = Recording(c.master_model, {{0}});
    master.counts_per_div = c.master_counts;
    RecordingSpec slave = Recording(c.slave_model, {{0}});
    slave.counts_per_div = c.slave_counts;
    slave.channels[0].range = c.slave_range;
    PairFixture pair(master, slave);
    const auto merged = pair.Merge();
    ASSERT_TRUE(merged) << EnglishText(merged.error());
    const auto out = pair.OutputBytes();
    // The slave's only channel block sits at block 2, after block 0 and the master's single
    // channel block.
    EXPECT_EQ(RangeField(std::span(out).subspan(2 * 512, 512)), c.expected);
  }
}

// With eight master channel blocks in blocks 1..8, the slave's one block lands at block 9, and F1
// rises from 18 to 19 with a NUL after the digits.
TEST(MergedHeader, RenumbersSlaveChannelsAfterTheMasters) {
  RecordingSpec master = Recording("8835", std::vector<std::vector<int>>(8, std::vector<int>{0}));
  RecordingSpec slave = Recording("8835", {{0}});
  slave.channels = {{.slot = 6, .number = "7 "}};
  PairFixture pair(master, slave);
  ASSERT_TRUE(pair.Merge());
  const auto out = pair.OutputBytes();
  EXPECT_EQ(ChannelNumberField(std::span(out).subspan(9 * 512, 512)), "15");  // 7 + 8: two digits, no blank
  EXPECT_EQ(HeaderField(out, 1).substr(0, 3), std::string("19\0", 3));
}

// Slot 1 is off, so only the slave's blocks for slots 0 and 2 are inserted, at output blocks 2 and
// 3.
TEST(MergedHeader, NonContiguousSlaveWritesOnlyItsActiveBlocks) {
  RecordingSpec master = Recording("8835", {{1}});
  RecordingSpec slave = Recording("8835", {{2}, {3}});
  slave.channels = {{.slot = 0, .range = "1V"}, {.slot = 2, .range = "2V"}};  // slot 1 is off
  PairFixture pair(master, slave);
  ASSERT_TRUE(pair.Merge());
  const auto out = pair.OutputBytes();
  const auto s = ReadBytes(pair.dir() / "slave.mem");
  EXPECT_EQ(HeaderField(out, 1).substr(0, 3), std::string("20\0", 3));  // 18 + 2
  // Bytes from the slave's block for slot 2 reappear in output block 3, so the block of the off
  // slot was skipped, not copied.
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 3 * 512 + 100, out.begin() + 3 * 512 + 112),
            std::vector<std::uint8_t>(s.begin() + 3 * 512 + 100, s.begin() + 3 * 512 + 112));  // slave block 3
  EXPECT_EQ(RangeField(std::span(out).subspan(3 * 512, 512)), "2V        ");
  EXPECT_EQ(ChannelNumberField(std::span(out).subspan(3 * 512, 512)), "4 ");  // 3 + 1
  EXPECT_EQ(out.size(), 20u * 512 + 2 * 3);  // data right after the 20 blocks F1 counts
}

TEST(MergedHeader, MasterBlockCountEdges) {
  {
    SCOPED_TRACE("last channel block is the last header block: nothing more to copy");
    RecordingSpec master = Recording("8835", {{1}});
    master.channels = {{.slot = 15}};
    master.header_block_count = "17";
    PairFixture pair(master, Recording("8835", {{2}}));
    ASSERT_TRUE(pair.Merge());
    const auto out = pair.OutputBytes();
    // The master's 17 blocks plus one slave block make 18, followed by one sample of two 2-byte
    // words.
    EXPECT_EQ(out.size(), 18u * 512 + 4);
    EXPECT_EQ(HeaderField(out, 1).substr(0, 3), std::string("18\0", 3));
  }
  {
    SCOPED_TRACE("98 -> 102: the byte after the old digits is overwritten too");
    RecordingSpec master = Recording("8835", {{1}});
    master.header_block_count = "98";
    PairFixture pair(master, Recording("8835", {{1}, {2}, {3}, {4}}));
    ASSERT_TRUE(pair.Merge());
    const auto out = pair.OutputBytes();
    EXPECT_EQ(HeaderField(out, 1).substr(0, 4), std::string("102\0", 4));
    // 98 + 4 slave blocks = 102, followed by one sample of five words, 10 bytes.
    EXPECT_EQ(out.size(), 102u * 512 + 2 * 5);
    EXPECT_EQ(std::string(out.begin() + 101 * 512, out.begin() + 101 * 512 + 7), "INFO-97");  // master's last block
  }
}

// F1 must name the block where the merged data section begins, however the master
// wrote its count.
TEST(MergedHeader, BlockCountReadsBackWhateverTheMastersFieldHeld) {
  struct Case {
    const char* name;
    std::string master_f1;    // a count of 18 in every row
    std::string expected_f1;  // the merged field's 12 bytes
  };
  // Every master text reads as 18, as the ASSERT on HeaderBlockCount checks. Plain digits are
  // rewritten in place and keep the bytes after them, and a fraction keeps its ".4". The other
  // spellings shown are replaced by "20" with the rest of the 12 bytes zeroed.
  const Case cases[] = {
      {"digits: written in place", std::string("18\0 tail", 9), std::string("20\0 tail\0\0\0", 12)},
      {"leading blank", " 18", std::string("20\0\0\0\0\0\0\0\0\0\0", 12)},
      {"leading zero", "018", std::string("20\0\0\0\0\0\0\0\0\0\0", 12)},
      {"blank between the digits", "1 8", std::string("20\0\0\0\0\0\0\0\0\0\0", 12)},
      {"exponent", "1.8E1", std::string("20\0\0\0\0\0\0\0\0\0\0", 12)},
      {"fraction: still reads back in place", "18.4", std::string("20.4\0\0\0\0\0\0\0\0", 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSpec master = Recording("8835", {{1, 2}});
    master.header_block_count = c.master_f1;
    PairFixture pair(master, Recording("8835", {{3, 4}, {5, 6}}));
    ASSERT_EQ(pair.master_header().HeaderBlockCount, 18);
    ASSERT_TRUE(pair.Merge());
    const auto out = pair.OutputBytes();
    EXPECT_EQ(HeaderField(out, 1), c.expected_f1);
    // 18 + 2 slave blocks = 20, then two samples of three words.
    EXPECT_EQ(out.size(), 20u * 512 + 2 * 3 * 2);
    // The master column still reads 1, 2, so the data really starts where F1 points.
    EXPECT_EQ(pair.OutputColumn(0), (std::vector<StoredWord>{Word(41, 1), Word(41, 2)}));
  }
}

}  // namespace
}  // namespace memmerge::testing
