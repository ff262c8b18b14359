/*
 * Tests the two sample-word formats of a two-byte StoredWord, whose b0 is the high byte.
 * DecodeWord41 and EncodeWord41 map 16-bit two's complement. DecodeWord80 and EncodeWord80 map
 * offset binary with zero at 0x2000 and return nullopt outside their range. Table cases fix the
 * edges, and a final test walks every value and every word through both directions.
 */
#include "memfile/word_format.h"

#include <gtest/gtest.h>

namespace memmerge {
namespace {

// One table row serves both directions: the decode tests read bytes into a value, and the encode
// tests write a value into bytes.
struct WordCase {
  const char* name;
  StoredWord word;
  int value;
};

// The high bit of b0 is the sign. 0x7FFF is 32767, 0x8000 is -32768 and 0xFFFF is -1.
TEST(SampleWord41, DecodesTwosComplement) {
  const WordCase cases[] = {
      {"largest", {0x7F, 0xFF}, 32767}, {"smallest", {0x80, 0x00}, -32768}, {"minus one", {0xFF, 0xFF}, -1},
      {"one", {0x00, 0x01}, 1},         {"minus two", {0xFF, 0xFE}, -2},    {"zero", {0x00, 0x00}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeWord41(c.word), c.value);
  }
}

TEST(SampleWord41, EncodesHighByteFirst) {
  const WordCase cases[] = {
      {"minus one", {0xFF, 0xFF}, -1},
      {"minus 256", {0xFF, 0x00}, -256},
      {"256", {0x01, 0x00}, 256},
      {"smallest", {0x80, 0x00}, -32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeWord41(static_cast<std::int16_t>(c.value)), c.word);
  }
}

// The value is the word minus 0x2000 (8192). So 0x0000 → -8192, 0x3FFF → 8191 and 0x7FFF → 24575.
TEST(SampleWord80, DecodesOffsetBinary) {
  const WordCase cases[] = {
      {"zero", {0x20, 0x00}, 0},
      {"smallest", {0x00, 0x00}, -8192},
      {"8191", {0x3F, 0xFF}, 8191},
      {"largest", {0x7F, 0xFF}, 24575},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(DecodeWord80(c.word).has_value());
    EXPECT_EQ(*DecodeWord80(c.word), c.value);
  }
  // A word whose high bit is set has no value in this format.
  EXPECT_FALSE(DecodeWord80({0x80, 0x00}).has_value());
  EXPECT_FALSE(DecodeWord80({0xFF, 0xFF}).has_value());
}

TEST(SampleWord80, EncodesAndRejectsOverflow) {
  const WordCase cases[] = {
      {"zero", {0x20, 0x00}, 0},
      {"smallest", {0x00, 0x00}, -8192},
      {"4000", {0x2F, 0xA0}, 4000},
      {"largest", {0x7F, 0xFF}, 24575},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(EncodeWord80(c.value).has_value());
    EXPECT_EQ(*EncodeWord80(c.value), c.word);
  }
  // 24576 would need word 0x8000 and -8193 would need a word below 0x0000, so both give nullopt.
  EXPECT_FALSE(EncodeWord80(24576).has_value());
  EXPECT_FALSE(EncodeWord80(-8193).has_value());
}

// The test is exhaustive. Every int16 value and every value from kOffset8192Min to kOffset8192Max
// must round-trip. Then every one of the 65536 words must round-trip through the 41 format.
// Through the 80 format, a word may fail to decode only when b0 is at least 0x80.
TEST(SampleWord, RoundTripsOverTheWholeRange) {
  for (int v = -32768; v <= 32767; ++v) {
    ASSERT_EQ(DecodeWord41(EncodeWord41(static_cast<std::int16_t>(v))), v);
  }
  for (int v = kOffset8192Min; v <= kOffset8192Max; ++v) {
    ASSERT_EQ(DecodeWord80(*EncodeWord80(v)), v);
  }
  for (int w = 0; w <= 0xFFFF; ++w) {
    // w >> 8 is the high byte stored in b0, and w & 0xFF is the low byte.
    const StoredWord word{static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w & 0xFF)};
    ASSERT_EQ(EncodeWord41(DecodeWord41(word)), word);
    if (const auto value = DecodeWord80(word)) {
      ASSERT_EQ(EncodeWord80(*value), word);
    } else {
      ASSERT_GE(word.b0, 0x80);
    }
  }
}

}  // namespace
}  // namespace memmerge
