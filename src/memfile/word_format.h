#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace memmerge {

/// A stored sample word: two bytes in file order, the more significant first.
/// Trivial on purpose: large tables of words are allocated without being cleared.
struct StoredWord {
  std::uint8_t b0;
  std::uint8_t b1;
  friend bool operator==(StoredWord, StoredWord) = default;
};
static_assert(sizeof(StoredWord) == 2, "stored words are packed byte pairs");

/// How a recorder stores a sample value in a word; the enumerators are the files'
/// layout codes. MR8880 keeps the value plus 8,192 as an unsigned 15-bit number, the
/// other models a 16-bit two's complement number.
enum class WordFormat : std::int16_t {
  Signed16 = 41,    // 8807, 8835, 8841: every word decodes, every 16-bit value encodes
  Offset8192 = 80,  // MR8880: words 0x0000..0x7FFF, values -8,192..24,575
};

inline constexpr int kOffset8192 = 8192;
inline constexpr int kOffset8192Min = -kOffset8192;
inline constexpr int kOffset8192Max = 0x7FFF - kOffset8192;  // 24,575

/// Offset8192 for "MR8880", Signed16 for the other models.
constexpr WordFormat WordFormatOfModel(std::string_view model) {
  return model == "MR8880" ? WordFormat::Offset8192 : WordFormat::Signed16;
}

/// The layout code a file's format has: 41 or 80.
constexpr std::int16_t LayoutCodeOf(WordFormat format) { return static_cast<std::int16_t>(format); }

/// The word's 16 bits as an unsigned number, high byte first.
constexpr int WordBits(StoredWord word) { return (word.b0 << 8) | word.b1; }

/// The value a word stands for in format F, without asking whether the format can hold
/// it: an Offset8192 word above 0x7FFF gives a value above 24,575. For pictures, which
/// show what a file holds rather than refuse it.
template <WordFormat F>
constexpr int WordValue(StoredWord word) {
  if constexpr (F == WordFormat::Offset8192) {
    return WordBits(word) - kOffset8192;
  } else {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(WordBits(word)));
  }
}

/// Decodes a word of format F into value; false (value unset) for an Offset8192 word
/// whose first byte is 0x80 or more. For the per-sample loops: no branch on the format.
template <WordFormat F>
constexpr bool Decode(StoredWord word, int& value) {
  value = WordValue<F>(word);
  if constexpr (F == WordFormat::Offset8192) return word.b0 < 0x80;
  return true;
}

/// Encodes value in format F into word; false (word unchanged) when the format cannot
/// hold the value.
template <WordFormat F>
constexpr bool Encode(int value, StoredWord& word) {
  int bits = value;
  if constexpr (F == WordFormat::Offset8192) {
    bits = value + kOffset8192;
    if (bits < 0 || bits > 0x7FFF) return false;
  } else {
    if (value < -32768 || value > 32767) return false;
  }
  word = StoredWord{static_cast<std::uint8_t>((bits >> 8) & 0xFF), static_cast<std::uint8_t>(bits & 0xFF)};
  return true;
}

/// Calls body.template operator()<F>() with the format as a constant, so that a loop
/// over many words is compiled once per format.
template <class Body>
constexpr auto WithWordFormat(WordFormat format, Body&& body) {
  return format == WordFormat::Offset8192 ? body.template operator()<WordFormat::Offset8192>()
                                          : body.template operator()<WordFormat::Signed16>();
}

/// Decode and Encode with the format chosen at run time; empty on overflow.
constexpr std::optional<int> DecodeWord(WordFormat format, StoredWord word) {
  return WithWordFormat(format, [&]<WordFormat F>() -> std::optional<int> {
    int value = 0;
    if (!Decode<F>(word, value)) return std::nullopt;
    return value;
  });
}
constexpr std::optional<StoredWord> EncodeWord(WordFormat format, int value) {
  return WithWordFormat(format, [&]<WordFormat F>() -> std::optional<StoredWord> {
    StoredWord word{};
    if (!Encode<F>(value, word)) return std::nullopt;
    return word;
  });
}

/// The four conversions under the recorders' own names: layout 41 (8807, 8835, 8841)
/// and layout 80 (MR8880). Every 41 word decodes and every 16-bit value encodes.
constexpr std::int16_t DecodeWord41(StoredWord word) {
  return static_cast<std::int16_t>(WordValue<WordFormat::Signed16>(word));
}
constexpr StoredWord EncodeWord41(std::int16_t value) { return *EncodeWord(WordFormat::Signed16, value); }
/// Empty (overflow) when the first byte is 0x80 or more.
constexpr std::optional<std::int16_t> DecodeWord80(StoredWord word) {
  const auto value = DecodeWord(WordFormat::Offset8192, word);
  if (!value) return std::nullopt;
  return static_cast<std::int16_t>(*value);
}
/// Empty (overflow) for values outside -8,192..24,575.
constexpr std::optional<StoredWord> EncodeWord80(int value) { return EncodeWord(WordFormat::Offset8192, value); }

}  // namespace memmerge
