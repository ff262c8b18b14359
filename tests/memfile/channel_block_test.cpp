/*
 * Tests the scan of the sixteen channel blocks of a header area built by BuildHeaderArea, and the
 * writers of a block's channel number and range text.
 */
#include "memfile/channel_block.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "memfile/header_block.h"
#include "memfile/mem_writer.h"

namespace memmerge {
namespace {

std::span<const std::uint8_t> ChannelBlocksOf(const std::vector<std::uint8_t>& header) {
  // Skips block 0 and takes blocks 1 to 16, so block numbers in the scan start at 1; slot 0
  // appears as block 1.
  return std::span(header).subspan(kBlockSize, 16 * kBlockSize);
}

TEST(ChannelBlock, ScanFindsActiveAnalogBlocksInOrder) {
  RecordingSpec spec;
  spec.channels = {{.slot = 0, .number = "1 ", .range = "500mV"},
                   {.slot = 1, .number = "2 ", .range = "1V"},
                   {.slot = 2, .range = "2V", .off = true},
                   {.slot = 3, .range = "5V", .kind = "HL"},
                   {.slot = 4, .number = "12", .range = "10V"}};
  const auto header = BuildHeaderArea(spec);
  const auto scan = ScanChannelBlocks(ChannelBlocksOf(header));
  EXPECT_EQ(scan.AnalogChannelCount, 3);
  EXPECT_EQ(scan.AnalogChannelBlock[0], 1);
  EXPECT_EQ(scan.AnalogChannelBlock[1], 2);
  // Slot 2 is off and slot 3 is of kind "HL", so neither counts as an analog channel and slot 4
  // becomes the third, at block 5.
  EXPECT_EQ(scan.AnalogChannelBlock[2], 5);  // the inactive blocks between do not stop the scan
  EXPECT_EQ(scan.ChannelNumber[5], 12);
  EXPECT_EQ(scan.RangeText[1], "500mV     ");
  EXPECT_EQ(scan.RangeText[5], "10V       ");
  // Block 3 is not an active analog block, so no range text is kept for it.
  EXPECT_EQ(scan.RangeText[3], "");
}

TEST(ChannelBlock, ScanOfSixteenOffBlocksIsEmpty) {
  RecordingSpec spec;
  spec.channels = {};
  const auto header = BuildHeaderArea(spec);
  EXPECT_EQ(ScanChannelBlocks(ChannelBlocksOf(header)).AnalogChannelCount, 0);
}

TEST(ChannelBlock, SetChannelNumberWritesTwoCharacters) {
  struct Case {
    int number;
    std::string expected;
  };
  // Numbers below 10 are padded with a blank, and 123 keeps only its first two characters.
  const Case cases[] = {{9, "9 "}, {10, "10"}, {12, "12"}, {5, "5 "}, {123, "12"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    Block block{};
    // A marker in byte 14 must survive the write.
    block[14] = 'X';
    SetChannelNumber(block, c.number);
    EXPECT_EQ(ChannelNumberField(block), c.expected);
    EXPECT_EQ(block[14], 'X');
  }
}

TEST(ChannelBlock, SetRangeTextWritesSixCharactersAndKeepsTheRest) {
  struct Case {
    std::string old_range;
    std::string text;
    std::string expected;
  };
  // The range field holds ten characters at byte 48; only the first six are written, so
  // "3.90625mV" becomes "3.9062" and a shorter "1V" leaves "0mV     " of the old text after it.
  const Case cases[] = {
      {"500mV     ", "2.56mV    ", "2.56mV    "},
      {"5V    abcd", "3.90625mV", "3.9062abcd"},
      {"500mV     ", "1V", "1V0mV     "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Block block{};
    std::copy(c.old_range.begin(), c.old_range.end(), block.begin() + 48);
    SetRangeText(block, c.text);
    EXPECT_EQ(RangeField(block), c.expected);
  }
}

}  // namespace
}  // namespace memmerge
