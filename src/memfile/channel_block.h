#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace memmerge {

/// Channel slots i = 0..15 are blocks 1..16.
inline constexpr int kChannelSlots = 16;

/// Bytes 1-2 "HC" (analog channel) and bytes 25-27 not "OFF".
bool IsActiveAnalogChannelBlock(std::span<const std::uint8_t> block);

/// Bytes 13-14: the channel number, decimal, left-aligned.
std::string_view ChannelNumberField(std::span<const std::uint8_t> block);

/// Bytes 49-58: the range per division, a number followed by its unit.
std::string_view RangeField(std::span<const std::uint8_t> block);

/// The active analog channels of blocks 1 to 16, in ascending block order.
struct ChannelScan {
  std::int16_t AnalogChannelCount = 0;
  std::array<std::int16_t, kChannelSlots> AnalogChannelBlock{};  // entries >= count are 0
  // By block number 1..16 (entry 0 unused); set for active blocks only.
  std::array<double, kChannelSlots + 1> ChannelNumber{};   // lenient parse of bytes 13-14
  std::array<std::string, kChannelSlots + 1> RangeText{};  // the 10 bytes 49-58
};

/// Scans the 16 channel slots; blocks1to16 holds blocks 1 to 16 (8,192 bytes). An
/// inactive block does not end the scan.
ChannelScan ScanChannelBlocks(std::span<const std::uint8_t> blocks1to16);

/// The digits of n and one blank, cut to 2 characters, over bytes 13-14 (9 -> "9 ").
void SetChannelNumber(std::span<std::uint8_t> block, int n);

/// The first 6 characters of text (fewer when shorter) over bytes 49-54; bytes 55-58
/// keep their content.
void SetRangeText(std::span<std::uint8_t> block, std::string_view text);

}  // namespace memmerge
