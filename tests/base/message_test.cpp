/*
 * Checks the message table and how messages render. Every id listed in messages.def must have a
 * non-empty English template and a Japanese one with the same placeholders. The Japanese text must
 * also contain non-ASCII text wherever the English has letters. Nested messages render in the
 * outer message's language, and stray braces or missing arguments render as shown.
 */
#include "base/message.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/result.h"

namespace memmerge {
namespace {

std::set<char> Placeholders(std::string_view text) {
  std::set<char> digits;
  // A placeholder is any single character between braces two apart. "{0}: cannot open: {1}" yields
  // {'0', '1'}. Since the result is a set, order and repeats do not matter.
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] == '{' && text[i + 2] == '}') digits.insert(text[i + 1]);
  }
  return digits;
}

bool HasNonAscii(std::string_view text) {
  for (char c : text) {
    // In UTF-8 every byte of a multibyte character is ≥ 0x80, so any Japanese character is found
    // this way.
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

bool HasLetters(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{' && i + 2 < text.size() && text[i + 2] == '}') {
      // Letters inside a placeholder do not count. A template made only of placeholders and
      // punctuation therefore needs no Japanese text.
      i += 2;  // a placeholder
      continue;
    }
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  }
  return false;
}

// Every row of the table: both languages present, the same arguments used in both,
// and a Japanese text that is Japanese wherever the English one has words, so that the
// window never falls back to English.
TEST(MessageTable, EveryMessageHasBothLanguagesWithTheSameArguments) {
  // The X-macro expands each row of messages.def into its id, so the list always matches the
  // table.
  const auto ids = {
#define MEMMERGE_MESSAGE(id, english, japanese) MessageId::id,
#include "base/messages.def"
#undef MEMMERGE_MESSAGE
  };
  for (MessageId id : ids) {
    const std::string_view english = Template(id, Language::English);
    const std::string_view japanese = Template(id, Language::Japanese);
    SCOPED_TRACE(std::string(english));
    EXPECT_FALSE(english.empty());
    EXPECT_EQ(Placeholders(english), Placeholders(japanese));
    if (HasLetters(english)) {
      EXPECT_TRUE(HasNonAscii(japanese));
    }
  }
}

TEST(MessageTable, ArgumentsAreRenderedInTheLanguageOfTheWholeText) {
  // The nested system message is an argument. It comes out in whichever language the whole message
  // is rendered in.
  const Message message = Msg(MessageId::CannotOpenFile, "/data/A0001.MEM", Msg(MessageId::SystemPermissionDenied));
  EXPECT_EQ(English(message), "/data/A0001.MEM: cannot open: Permission denied");
  EXPECT_EQ(Japanese(message), "/data/A0001.MEM: 開けません: アクセスが拒否されました");
  EXPECT_EQ(English(Msg(MessageId::FileEndsEarly, "x.mem", 10, std::uint64_t{512})),
            "x.mem: file ends at byte 10, expected 512 bytes");
  EXPECT_EQ(EnglishText(MakeError(ErrorKind::CannotOpen, Msg(MessageId::NoFileNameGiven))), "no file name given");
}

TEST(MessageTable, BracesThatAreNoPlaceholderStayAndMissingArgumentsAreEmpty) {
  EXPECT_EQ(English(Verbatim("{0} stays")), "{0} stays");
  // The missing {1} renders as nothing, which leaves the trailing ": ".
  EXPECT_EQ(English(Msg(MessageId::CannotOpenFile, "a")), "a: cannot open: ");
}

}  // namespace
}  // namespace memmerge
