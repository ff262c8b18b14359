#include "memfile/header_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memfile/mem_writer.h"

namespace memmerge {
namespace {

std::vector<std::uint8_t> ValidHeader() { return BuildHeaderArea(RecordingSpec{}); }

void Patch(std::vector<std::uint8_t>& bytes, std::size_t offset, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) bytes[offset + i] = static_cast<std::uint8_t>(text[i]);
}

TEST(HeaderBlock, FieldsSitAtTwelveByteSteps) {
  std::vector<std::uint8_t> block(kBlockSize, 0);
  for (int k = 0; k < kHeaderFieldCount; ++k) Patch(block, 12 * k, "F" + std::to_string(k) + "-field");
  for (int k = 0; k < kHeaderFieldCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(HeaderField(block, k).substr(0, 3 + (k >= 10)), "F" + std::to_string(k) + "-");
    EXPECT_EQ(HeaderField(block, k).size(), 12u);
  }
  // The pre-trigger is the first 5 bytes of F19.
  Patch(block, 228, "12.5%");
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

TEST(HeaderBlock, HeaderBlockCountRoundsHalfToEven) {
  auto header = ValidHeader();
  Patch(header, 12, std::string("20.5\0", 5));
  const auto identity = IdentifyHeader(header, "H.MEM");
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->HeaderBlockCount, 20);  // 20.5 rounds to the even 20
  EXPECT_EQ(HeaderBlockCountOf("21.5"), 22);
  EXPECT_EQ(HeaderBlockCountOf("32767"), 32767);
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
  SetHeaderBlockCount(block, 22);
  EXPECT_EQ(HeaderField(block, 1), std::string("22\0\0\0\0\0\0\0\0\0\0", 12));

  Patch(block, 12, std::string("98\0X", 4));
  SetHeaderBlockCount(block, 105);
  EXPECT_EQ(HeaderField(block, 1).substr(0, 4), "105X");
}

}  // namespace
}  // namespace memmerge
