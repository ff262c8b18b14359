/*
 * Decodes UTF-8 one code point at a time, turning each byte that starts no well-formed sequence
 * into U+FFFD. Each public function re-encodes the result one way: as valid UTF-8, as UTF-16 with
 * surrogate pairs, as a count of code points, or as the longest prefix within a byte limit that
 * splits no character. All of them decode through NextCodePoint, so each invalid byte is replaced,
 * and counted, the same way everywhere.
 */
#include "export/text_encoding.h"

#include <cstdint>

namespace memmerge {
namespace {

// U+FFFD takes three bytes in UTF-8, so replacing one bad byte makes the text longer.
constexpr char32_t kReplacement = 0xFFFD;

// The code point at text[i], advancing i past it; kReplacement for a byte that starts
// no well-formed sequence (overlong forms and surrogates included), advancing by one.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
  const std::uint8_t lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  // least is the smallest code point that needs this length, which catches overlong forms.
  int length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    // Continuation bytes and leads of 0xF8 and above start no sequence.
    ++i;
    return kReplacement;
  }
  // A sequence cut short by the end of the text.
  if (i + static_cast<std::size_t>(length) > text.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < length; ++k) {
    const std::uint8_t next = byte(i + static_cast<std::size_t>(k));
    if ((next & 0xC0) != 0x80) {
      // Advancing by one lets the next byte be decoded afresh, so E2 41 gives U+FFFD and then "A".
      ++i;
      return kReplacement;
    }
    // Six bits per continuation byte: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
    code = (code << 6) | (next & 0x3F);
  }
  // C0 80 decodes to 0, which is below 0x80 and so overlong.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += static_cast<std::size_t>(length);
  return code;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string ValidUtf8(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) AppendUtf8(out, NextCodePoint(text, i));
  return out;
}

std::u16string Utf16Of(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t code = NextCodePoint(text, i);
    if (code < 0x10000) {
      out += static_cast<char16_t>(code);
    } else {
      // U+1F600 minus 0x10000 is 0xF600, which splits into D83D and DE00.
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::size_t CodePointCount(std::string_view text) {
  std::size_t count = 0;
  // count rises once per decoded code point, so each invalid byte counts as one.
  for (std::size_t i = 0; i < text.size(); ++count) (void)NextCodePoint(text, i);
  return count;
}

std::string Utf8Prefix(std::string_view text, std::size_t max_bytes) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t before = out.size();
    AppendUtf8(out, NextCodePoint(text, i));
    // A character that would pass the limit is dropped whole: with a limit of 4, "aé€" gives "aé".
    if (out.size() > max_bytes) {
      out.resize(before);
      break;
    }
  }
  return out;
}

}  // namespace memmerge
