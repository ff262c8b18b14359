/*
 * Tests the header block: its twelve-byte fields, recognition of a recording by signature, model,
 * block count, date and time, the check that a file holds its whole header area, the rounding and
 * range of the header block count, and rewriting that count in place. Each case starts from the
 * valid header area BuildHeaderArea makes from a default RecordingSpec and patches bytes at a
 * field's offset.
 */
#include "memfile/header_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "memfile/mem_writer.h"

namespace memmerge {
namespace {

// The default spec gives a recognised 8835 recording starting 2012-10-06 10:00:00.
std::vector<std::uint8_t> ValidHeader() { return BuildHeaderArea(RecordingSpec{}); }

void Patch(std::vector<std::uint8_t>& bytes, std::size_t offset, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) bytes[offset + i] = static_cast<std::uint8_t>(text[i]);
}

TEST(HeaderBlock, FieldsSitAtTwelveByteSteps) {
  std::vector<std::uint8_t> block(kBlockSize, 0);
  // Field k starts at 12 x k; from k = 10 the number has two digits, so the compared prefix is one
  // character longer.
  for (int k = 0; k < kHeaderFieldCount; ++k) Patch(block, 12 * k, "F" + std::to_string(k) + "-field");
  for (int k = 0; k < kHeaderFieldCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(HeaderField(block, k).substr(0, 3 + (k >= 10)), "F" + std::to_string(k) + "-");
    EXPECT_EQ(HeaderField(block, k).size(), 12u);
  }
  // The pre-trigger is the first 5 bytes of F19.
  Patch(block, 228, "12.5%");
  // 228 = 12 x 19, the start of F19.
  EXPECT_EQ(PretriggerField(block), "12.5%");
  EXPECT_EQ(HeaderField(block, 19).substr(0, 5), "12.5%");
}

TEST(HeaderBlock, RecognisesSupportedRecordings) {
  struct Case {
    const char* name;
    std::size_t offset;
    std::string bytes;
    bool recognised;
    std::int16_t layout;
    const char* reason;
  };
  // Offsets are field starts: 0 is the signature, 12 the header block count, 24 the model, 84 the
  // start date and 96 the start time. The model is compared up to its NUL, so a trailing blank or
  // lower case fails, and anything after the NUL is ignored.
  const Case cases[] = {
      {"default 8835", 0, "", true, 41, ""},
      {"HW followed by anything", 0, "HWxyz!", true, 41, ""},
      {"8835, NUL, anything", 24, std::string("8835\0junk", 9), true, 41, ""},
      {"8807", 24, std::string("8807\0", 5), true, 41, ""},
      {"8841", 24, std::string("8841\0", 5), true, 41, ""},
      {"MR8880", 24, std::string("MR8880\0", 7), true, 80, ""},
      {"blank before NUL", 24, std::string("8835 \0", 6), false, 0, "model \"8835\" is not 8807, 8835, 8841 or MR8880"},
      {"lower case model", 24, std::string("mr8880\0", 7), false, 0,
       "model \"mr8880\" is not 8807, 8835, 8841 or MR8880"},
      {"lower case signature", 0, "hw", false, 0, "signature \"hw\" is not \"HW\""},
      {"other signature", 0, "XW", false, 0, "signature \"XW\" is not \"HW\""},
      {"no NUL in F2", 24, "883588358835", false, 0, "model field \"883588358835\" has no terminating NUL"},
      {"F1 beyond 16 bits", 12, "40000", false, 0, "header block count \"40000\" does not fit 16 bits"},
      {"impossible date", 84, std::string("2012-02-30\0\0", 12), false, 0,
       "start date \"2012-02-30\" is not a valid date"},
      {"bad time", 96, std::string("25:00:00\0\0\0\0", 12), false, 0,
       "start time \"25:00:00\" is not a valid time of day"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto header = ValidHeader();
    Patch(header, c.offset, c.bytes);
    const auto identity = IdentifyHeader(header, "H.MEM");
    EXPECT_EQ(identity.has_value(), c.recognised);
    if (c.recognised) {
      EXPECT_EQ(LayoutCodeOf(identity->Format), c.layout);
    } else {
      EXPECT_EQ(identity.error().kind, ErrorKind::NotRecognised);
      EXPECT_EQ(EnglishText(identity.error()), std::string("H.MEM: not a recognised recording: ") + c.reason);
    }
  }
}

// A file cut inside its header area would read as NULs there; it is named as cut, with
// both sizes, at every size below the area's D x 512 bytes and at none from it on.
TEST(HeaderBlock, AFileEndingInsideItsHeaderAreaSaysSo) {
  struct Case {
    const char* name;
    std::string f1;         // the header block count's text
    std::uint64_t size;     // of the file: the first bytes of a valid header
    std::string signature;  // F0's first bytes
    const char* message;    // "" when the file passes
    ErrorKind kind = ErrorKind::TooShort;
    std::string model = "8835";
  };
  // The default area is 18 x 512 = 9216 bytes and a count of 30000 asks for 15,360,000. Below 108
  // bytes the recording cannot be identified, which is reported first as not recognised. A
  // negative count, a wrong signature or an unknown model pass this check, because the other
  // checks report them.
  const Case cases[] = {
      {"inside the date", "18", 90, "HW", "A.MEM: file ends inside its header area (90 bytes, header area 9216 bytes)"},
      {"inside a channel block", "18", 1000, "HW",
       "A.MEM: file ends inside its header area (1000 bytes, header area 9216 bytes)"},
      {"one byte short", "18", 9215, "HW",
       "A.MEM: file ends inside its header area (9215 bytes, header area 9216 bytes)"},
      {"the whole area", "18", 9216, "HW", ""},
      {"a count far beyond the file", "30000", 9216, "HW",
       "A.MEM: file ends inside its header area (9216 bytes, header area 15360000 bytes)"},
      {"a count of 1", "1", 512, "HW", ""},
      {"F1 not whole", "18", 23, "HW",
       "A.MEM: not a recognised recording: only 23 bytes, fewer than the 108 that identify a recording",
       ErrorKind::NotRecognised},
      {"a count of 0, short", "0", 90, "HW",
       "A.MEM: not a recognised recording: only 90 bytes, fewer than the 108 that identify a recording",
       ErrorKind::NotRecognised},
      {"a negative count", "-3", 9216, "HW", ""},  // the readers of samples name it (CheckUsableForData)
      {"no recording: recognition names why", "18", 90, "XX", ""},
      {"an unsupported model, cut: recognition names why", "18", 200, "HW", "", ErrorKind::TooShort, "9999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSpec spec;
    spec.header_block_count = c.f1;
    spec.signature = c.signature + "MEM";
    spec.model = c.model;
    std::vector<std::uint8_t> bytes = BuildHeaderArea(spec);
    // The bytes are cut to the case's size, and the same size is passed as the file's length.
    bytes.resize(std::min<std::size_t>(bytes.size(), c.size));
    const auto checked = CheckHeaderAreaInFile(bytes, c.size, "A.MEM");
    if (c.message[0] == '\0') {
      EXPECT_TRUE(checked) << EnglishText(checked.error());
      continue;
    }
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().kind, c.kind);
    EXPECT_EQ(EnglishText(checked.error()), c.message);
  }
  RecordingSpec spec;
  // The same cut, at 300 bytes, reported in Japanese.
  auto cut = BuildHeaderArea(spec);
  cut.resize(300);
  const auto checked = CheckHeaderAreaInFile(cut, 300, "A.MEM");
  ASSERT_FALSE(checked);
  EXPECT_EQ(JapaneseText(checked.error()),
            "A.MEM: ファイルがヘッダー領域の途中で終わっています (300 バイト、ヘッダー領域 9216 バイト)");
}

TEST(HeaderBlock, HeaderBlockCountRoundsHalfToEven) {
  auto header = ValidHeader();
  // Half-way values round to the even neighbour: 20.5 gives 20 and 21.5 gives 22.
  Patch(header, 12, std::string("20.5\0", 5));
  const auto identity = IdentifyHeader(header, "H.MEM");
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->HeaderBlockCount, 20);  // 20.5 rounds to the even 20
  EXPECT_EQ(HeaderBlockCountOf("21.5"), 22);
  EXPECT_EQ(HeaderBlockCountOf("32767"), 32767);
  // 32767 is the largest count accepted; 32768 has no value, and an all-NUL field reads as 0.
  EXPECT_EQ(HeaderBlockCountOf("32768"), std::nullopt);
  EXPECT_EQ(HeaderBlockCountOf(std::string(12, '\0')), 0);
}

TEST(HeaderBlock, StartDateTimeAddsDateAndTime) {
  auto header = ValidHeader();
  const auto identity = IdentifyHeader(header, "H.MEM");
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->StartDateTime, FromCivil(2012, 10, 6, 10, 0, 0));
  EXPECT_EQ(identity->Model, "8835");
}

TEST(HeaderBlock, SetHeaderBlockCountOverwritesOnlyItsDigits) {
  std::vector<std::uint8_t> block(kBlockSize, 0);
  Patch(block, 12, std::string("18\0\0\0\0\0\0\0\0\0\0", 12));
  // Only the digits are replaced; the NUL padding after them stays.
  SetHeaderBlockCount(block, 22);
  EXPECT_EQ(HeaderField(block, 1), std::string("22\0\0\0\0\0\0\0\0\0\0", 12));

  Patch(block, 12, std::string("98\0X", 4));
  // Three digits overwrite "98" and the NUL after it, while the 'X' in the fourth byte is kept.
  SetHeaderBlockCount(block, 105);
  EXPECT_EQ(HeaderField(block, 1).substr(0, 4), "105X");
}

}  // namespace
}  // namespace memmerge
