#include "export/recording_scale.h"

#include <gtest/gtest.h>

#include "export/text_encoding.h"
#include "export_fixture.h"
#include "support/temp_dir.h"

namespace memmerge::testing {
namespace {

TEST(RecordingScale, RangeUnit) {
  const struct {
    const char* text;
    const char* unit;
  } cases[] = {{"500mV", "mV"}, {"1.25V", "V"}, {"20 A", "A"}, {"3.9062", ""}, {"-5V", "V"}, {"+2kPa", "kPa"}};
  for (const auto& c : cases) EXPECT_EQ(RangeUnit(c.text), c.unit) << c.text;
}

TEST(TextEncoding, InvalidBytesBecomeTheReplacementCharacter) {
  const struct {
    const char* name;
    std::string bytes;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"ASCII", "500mV", "500mV", u"500mV"},
      {"Greek and Japanese", "Σ波形", "Σ波形", u"Σ波形"},
      {"beyond 16 bits", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"a Shift JIS byte", "1\x83V", "1\xEF\xBF\xBDV", u"1\uFFFDV"},
      {"a sequence cut short", "a\xE6\xB3", "a\xEF\xBF\xBD\xEF\xBF\xBD", u"a\uFFFD\uFFFD"},
      {"an overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", u"\uFFFD\uFFFD"},
      {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", u"\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ValidUtf8(c.bytes), c.utf8);
    EXPECT_EQ(Utf16Of(c.bytes), c.utf16);
  }
}

}  // namespace
}  // namespace memmerge::testing
