/*
 * Converts between stored two-byte words, high byte first, and sample values for the two layouts.
 */
#include "memfile/sample_word.h"

namespace memmerge {

std::int16_t DecodeWord41(StoredWord word) {
  // The high byte is read as signed: 0xFF 0x38 gives -256 + 56 = -200.
  const int high = word.b0 >= 0x80 ? word.b0 - 256 : word.b0;
  return static_cast<std::int16_t>(high * 256 + word.b1);
}

StoredWord EncodeWord41(std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  return StoredWord{static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits & 0xFF)};
}

std::optional<std::int16_t> DecodeWord80(StoredWord word) {
  if (word.b0 >= 0x80) return std::nullopt;
  // Example: 0x20 0x00 is 8192 unsigned, which decodes to 0.
  return static_cast<std::int16_t>(word.b0 * 256 + word.b1 - kLayout80Offset);
}

std::optional<StoredWord> EncodeWord80(int value) {
  if (value < kLayout80Min || value > kLayout80Max) return std::nullopt;
  const int w = value + kLayout80Offset;
  return StoredWord{static_cast<std::uint8_t>(w / 256), static_cast<std::uint8_t>(w % 256)};
}

}  // namespace memmerge
