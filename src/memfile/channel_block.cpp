/*
 * Recognises active analog channel blocks and reads or overwrites their channel-number and range
 * fields at fixed byte offsets. ScanChannelBlocks walks the sixteen slots in order. It packs the
 * block number of each active slot into a list and stores that block's parsed number and range
 * text under its block number.
 */
#include "memfile/channel_block.h"

#include <algorithm>
#include <cassert>

#include "memfile/header_block.h"
#include "memfile/number_text.h"

namespace memmerge {

bool IsActiveAnalogChannelBlock(std::span<const std::uint8_t> block) {
  // Offsets here are zero-based, so 0 and 24 are the block's bytes 1 and 25.
  return BlockBytes(block, 0, 2) == "HC" && BlockBytes(block, 24, 3) != "OFF";
}

std::string_view ChannelNumberField(std::span<const std::uint8_t> block) { return BlockBytes(block, 12, 2); }

std::string_view RangeField(std::span<const std::uint8_t> block) { return BlockBytes(block, 48, 10); }

ChannelScan ScanChannelBlocks(std::span<const std::uint8_t> blocks1to16) {
  assert(blocks1to16.size() >= kChannelSlots * kBlockSize);
  ChannelScan scan;
  for (int slot = 0; slot < kChannelSlots; ++slot) {
    const auto block = blocks1to16.subspan(static_cast<std::size_t>(slot) * kBlockSize, kBlockSize);
    if (!IsActiveAnalogChannelBlock(block)) continue;
    const int number = slot + 1;
    // Block numbers are packed in the order found, while the number and the range are indexed by
    // block: slot 3 active alone gives AnalogChannelBlock[0] = 4 and ChannelNumber[4].
    scan.AnalogChannelBlock[scan.AnalogChannelCount] = static_cast<std::int16_t>(number);
    scan.ChannelNumber[number] = LenientNumberParse(ChannelNumberField(block));
    scan.RangeText[number] = std::string(RangeField(block));
    ++scan.AnalogChannelCount;
  }
  return scan;
}

void SetChannelNumber(std::span<std::uint8_t> block, int n) {
  // Appending the blank before cutting pads one digit and keeps two: 12 gives "12" and 123 gives
  // "12".
  const std::string text = (std::to_string(n) + " ").substr(0, 2);
  std::copy(text.begin(), text.end(), block.begin() + 12);
}

void SetRangeText(std::span<std::uint8_t> block, std::string_view text) {
  text = text.substr(0, 6);
  std::copy(text.begin(), text.end(), block.begin() + 48);
}

}  // namespace memmerge
