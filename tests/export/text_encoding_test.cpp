/*
 * Checks the text conversions on raw bytes: ValidUtf8 and Utf16Of replace every invalid byte or
 * cut-short sequence with U+FFFD, CodePointCount counts characters after that replacement, and
 * Utf8Prefix cuts a text to a byte limit without splitting a character.
 */
#include "export/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace memmerge::testing {
namespace {

TEST(TextEncoding, InvalidBytesBecomeTheReplacementCharacter) {
  const struct {
    const char* name;
    std::string bytes;
    std::string utf8;
    std::u16string utf16;
    // Counted after replacement: the surrogate's three bytes become three characters, while the
    // emoji is one character although it takes two UTF-16 units.
    std::size_t characters;  // what a MATLAB 5 file gives as the text's length
  } cases[] = {
      {"ASCII", "500mV", "500mV", u"500mV", 5},
      {"Greek and Japanese", "Σ波形", "Σ波形", u"Σ波形", 3},
      {"beyond 16 bits", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", u"\U0001F600", 1},
      {"a Shift JIS byte", "1\x83V", "1\xEF\xBF\xBDV", u"1\uFFFDV", 3},
      {"a sequence cut short", "a\xE6\xB3", "a\xEF\xBF\xBD\xEF\xBF\xBD", u"a\uFFFD\uFFFD", 3},
      {"an overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", u"\uFFFD\uFFFD", 2},
      {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", u"\uFFFD\uFFFD\uFFFD", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ValidUtf8(c.bytes), c.utf8);
    EXPECT_EQ(Utf16Of(c.bytes), c.utf16);
    EXPECT_EQ(CodePointCount(c.bytes), c.characters);
  }
}

// A text cut to a number of bytes never ends in part of a character, which a reader
// would refuse.
TEST(TextEncoding, APrefixEndsOnACharactersBoundary) {
  const struct {
    std::string bytes;
    std::size_t max_bytes;
    std::string prefix;
  } cases[] = {
      {"abc", 10, "abc"},
      {"abc", 2, "ab"},
      {"Σ波形", 4, "Σ"},
      {"Σ波形", 5, "Σ波"},
      {"Σ波形", 8, "Σ波形"},
      {"a\x83", 3, "a"},
      {"a\x83", 4, "a\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80!", 3, ""},
  };
  // A character that does not fit is dropped whole: "Σ波形" is 2 + 3 + 3 bytes, so 4 bytes keep only
  // Σ and 5 keep Σ波. An invalid byte counts as its 3-byte replacement, so "a\x83" needs 4 bytes to
  // keep it, and the 4-byte emoji leaves nothing in 3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes + " in " + std::to_string(c.max_bytes));
    EXPECT_EQ(Utf8Prefix(c.bytes, c.max_bytes), c.prefix);
  }
}

}  // namespace
}  // namespace memmerge::testing
