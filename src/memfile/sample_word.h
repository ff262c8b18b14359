#pragma once

#include <cstdint>
#include <optional>

namespace memmerge {

/// A stored sample word: two bytes in file order, the more significant first.
/// Trivial on purpose: large tables of words are allocated without being cleared.
struct StoredWord {
  std::uint8_t b0;
  std::uint8_t b1;
  friend bool operator==(StoredWord, StoredWord) = default;
};

/// Layout 41 (8807, 8835, 8841): a 16-bit two's complement value. Every word decodes.
std::int16_t DecodeWord41(StoredWord word);
/// Every 16-bit value encodes.
StoredWord EncodeWord41(std::int16_t value);

/// Layout 80 (MR8880): the value plus 8,192 as an unsigned number of 15 bits.
/// Empty (overflow) when the first byte is 0x80 or more.
std::optional<std::int16_t> DecodeWord80(StoredWord word);
/// Empty (overflow) for values outside -8,192..24,575.
std::optional<StoredWord> EncodeWord80(int value);

inline constexpr int kLayout80Offset = 8192;
inline constexpr int kLayout80Min = -8192;
inline constexpr int kLayout80Max = 24575;

}  // namespace memmerge
