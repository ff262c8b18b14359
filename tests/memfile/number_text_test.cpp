/*
 * Tests the number text and rounding helpers. LenientNumberParse reads whatever number a field
 * starts with. StrictNumberParse accepts only a field that is wholly a number and otherwise
 * returns nullopt. NumberText writes a float with 7 significant digits and a double with 15.
 * RoundHalfEven and its variants round halves to the even neighbour. Table tests pin the edge
 * cases, and loops with fixed seeds compare NumberText against snprintf and the fast roundings
 * against the plain one.
 */
#include "memfile/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "memfile/rounding.h"

namespace memmerge {
namespace {

// Blanks, tabs and line feeds anywhere are skipped, so "1 2" reads as 12. D or d works as an
// exponent mark like E. Reading stops at the first character that cannot continue the number, such
// as a second point, a NUL or a slash. An exponent mark with no digits after it is dropped, so
// "5E" and "5dB" both give 5. Text with no digits gives 0, and out-of-range exponents give
// infinity or 0.
TEST(LenientNumberParse, TakesTheLeadingNumber) {
  struct Case {
    const char* name;
    std::string text;
    double expected;
  };
  // The NUL case builds its std::string with an explicit length of 5, so the embedded NUL and the
  // "99" after it are really in the text. The pointer-only constructor would stop at the NUL.
  const Case cases[] = {
      {"unit follows", "500mV", 500},
      {"blanks before", "   18", 18},
      {"no number", "--", 0},
      {"empty", "", 0},
      {"blank inside", "1 2", 12},
      {"tab and line feed inside", "\t1\n2", 12},
      {"exponent E", "1.5E3", 1500},
      {"exponent D", "2D2", 200},
      {"lower-case exponent", "2e-1", 0.2},
      {"negative", "-2.5", -2.5},
      {"explicit plus", "+7", 7},
      {"second point ends", "1.2.3", 1.2},
      {"NUL ends",
       std::string("25\0"
                   "99",
                   5),
       25},
      {"slash ends", "12/10/06", 12},
      {"exponent without digits", "5E", 5},
      {"exponent mark before a unit", "5dB", 5},
      {"leading point", ".5", 0.5},
      {"sign alone", "-", 0},
      {"point alone", ".", 0},
      {"huge exponent", "1E999", INFINITY},
      {"tiny exponent", "1E-999", 0},
      {"more digits than a double holds", "123456789012345678901234567890", 123456789012345678901234567890.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison is exact. The 30-digit case therefore requires the parse to round to the same
    // double as the compiler's literal, and the "1E999" case requires exactly infinity.
    EXPECT_EQ(LenientNumberParse(c.text), c.expected);
  }
}

// Unlike the lenient parse, blanks are allowed only around the number, not inside it. Any leftover
// character, a lone sign, or an exponent mark without digits makes the result nullopt.
TEST(StrictNumberParse, AcceptsOnlyAWholeNumber) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<double> expected;
  };
  // "1.234568E+07" is the text NumberText writes for the float 12345678, so this case shows that
  // the strict parse reads that form back, giving 12345680.
  const Case cases[] = {
      {"integer", "100", 100},
      {"decimal", "24.99", 24.99},
      {"blanks around", "  7  ", 7},
      {"exponent form", "1.234568E+07", 12345680},
      {"small exponent", "3E-05", 3e-05},
      {"negative", "-0.25", -0.25},
      {"empty", "", std::nullopt},
      {"blanks only", "   ", std::nullopt},
      {"unit", "500mV", std::nullopt},
      {"blank inside", "1 2", std::nullopt},
      {"two points", "1.2.3", std::nullopt},
      {"sign only", "-", std::nullopt},
      {"exponent without digits", "5E", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StrictNumberParse(c.text), c.expected);
  }
}

// Like %G, the exponent form is used when the decimal exponent is below -4 or at least the
// precision. For a float, 0.0003 (exponent -4) stays fixed, 0.00003 (exponent -5) becomes "3E-05",
// and 1E+07 (exponent 7, the float precision) switches. Trailing zeros are dropped, the exponent
// has a sign and at least two digits, and negative zero is written "0".
TEST(NumberText, WritesShortestTextOfRoundedValue) {
  struct Case {
    const char* name;
    std::string actual;
    const char* expected;
  };
  const Case cases[] = {
      {"single 12345678", NumberText(12345678.0f), "1.234568E+07"},
      {"single 0.0003", NumberText(0.0003f), "0.0003"},
      {"single 0.00003", NumberText(0.00003f), "3E-05"},
      {"single integer", NumberText(100.0f), "100"},
      {"single 2500", NumberText(2500.0f), "2500"},
      {"single 1000000", NumberText(1000000.0f), "1000000"},
      {"single 10000000", NumberText(10000000.0f), "1E+07"},
      {"double integer", NumberText(100.0), "100"},
      {"double fraction", NumberText(24.99), "24.99"},
      {"double 0.1 sum", NumberText(0.1 + 0.2), "0.3"},
      {"double negative", NumberText(-2.5), "-2.5"},
      {"double zero", NumberText(0.0), "0"},
      {"negative zero", NumberText(-0.0), "0"},
      {"double 15 digits", NumberText(123456789012345.0), "123456789012345"},
      {"double 16 digits", NumberText(1234567890123456.0), "1.23456789012346E+15"},
      {"double small", NumberText(0.0001), "0.0001"},
      {"double smaller", NumberText(0.00001), "1E-05"},
      {"ratio", NumberText(3.90625), "3.90625"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.actual, c.expected);
  }
}

// The number text is C's "%.15G" / "%.7G" in the C locale; compare over many values.
TEST(NumberText, CoincidesWithPrintfGeneralForm) {
  // The fixed seed makes every run see the same 20000 values. A mantissa in (-10, 10) scaled by
  // 10^-12 to 10^20 covers both the fixed and the exponent forms at each precision.
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-12, 20);
  char buffer[64];
  for (int i = 0; i < 20000; ++i) {
    const double value = mantissa(random) * std::pow(10.0, exponent(random));
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    ASSERT_EQ(NumberText(value), buffer) << value;
    // The float is widened back to double for snprintf because "%G" takes a double. Its text must
    // match the 7-digit form of that float, not of the original double.
    const float single = static_cast<float>(value);
    std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(single));
    ASSERT_EQ(NumberText(single), buffer) << single;
  }
}

// Uses the first of these locales that setlocale can install. The German and French ones use a
// comma as the decimal separator, so a point in every result shows that formatting and parsing
// ignore the process locale.
TEST(NumberText, DoesNotDependOnTheProcessLocale) {
  const char* const candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"};
  const char* chosen = nullptr;
  for (const char* name : candidates) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  // GTEST_SKIP returns from the test. No locale was changed on this path because every setlocale
  // call failed.
  if (chosen == nullptr) GTEST_SKIP() << "no other locale installed";
  EXPECT_EQ(NumberText(2.5), "2.5");
  EXPECT_EQ(NumberText(0.0003f), "0.0003");
  EXPECT_EQ(LenientNumberParse("2.5V"), 2.5);
  EXPECT_EQ(StrictNumberParse("0.25"), 0.25);
  // Puts the "C" locale back so later tests in the same process format numbers as before.
  std::setlocale(LC_ALL, "C");
}

// 0.49999999999999994 is the largest double below 0.5. Adding 0.5 to it rounds up to 1.0 in double
// arithmetic, so the expected 0 shows that the rounding does not rely on floor(x + 0.5). Note that
// -0 compares equal to 0, so the sign of a zero result is not checked.
TEST(RoundHalfEven, RoundsHalvesToTheEvenNeighbour) {
  struct Case {
    double input;
    double expected;
  };
  const Case cases[] = {{2.5, 2},       {3.5, 4},   {-2.5, -2}, {-3.5, -4},          {0.5, 0},
                        {1.5, 2},       {2.4, 2},   {2.6, 3},   {-2.6, -3},          {0.49999999999999994, 0},
                        {1e300, 1e300}, {-0.5, -0}, {-1.5, -2}, {1234567.5, 1234568}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(RoundHalfEven(c.input), c.expected);
  }
  // RoundHalfEvenTo returns nullopt when the rounded value does not fit the type, or when the
  // input is infinite or NaN. For example, 32767.5 rounds to the even 32768, which exceeds int16,
  // while -32768.5 rounds to the even -32768, which fits. Likewise 2147483647.5 rounds to
  // 2147483648, which is beyond int32.
  EXPECT_EQ(RoundHalfEvenTo<std::int16_t>(32767.4), 32767);
  EXPECT_EQ(RoundHalfEvenTo<std::int16_t>(32767.5), std::nullopt);
  EXPECT_EQ(RoundHalfEvenTo<std::int16_t>(-32768.5), -32768);
  EXPECT_EQ(RoundHalfEvenTo<std::int16_t>(INFINITY), std::nullopt);
  EXPECT_EQ(RoundHalfEvenTo<std::int16_t>(NAN), std::nullopt);
  EXPECT_EQ(RoundHalfEvenTo<std::int32_t>(2147483647.5), std::nullopt);
}

// The merge's fast roundings must agree with the plain one everywhere they are used,
// halves of both parities and the neighbours of halves included.
TEST(RoundHalfEven, FastRoundingsAgreeWithThePlainOne) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> whole(-70000, 70000);
  std::uniform_real_distribution<double> any(-70000.0, 70000.0);
  // The hardware variant is compared only when this reports true. The EXPECT records a test
  // failure when it reports false, but the loop still checks RoundHalfEvenInt.
  const bool hardware = HardwareRoundsHalfToEven();
  EXPECT_TRUE(hardware) << "the default rounding mode is expected in tests";
  for (int i = 0; i < 200000; ++i) {
    // Each round checks six values. They are an exact half, the adjacent doubles toward zero and
    // toward 1e9, a uniform value, a whole number, and the negated half. Values span ±70000, wider
    // than int16.
    const double half = whole(random) + 0.5;
    for (double x : {half, std::nextafter(half, 0.0), std::nextafter(half, 1e9), any(random),
                     static_cast<double>(whole(random)), -half}) {
      const double expected = RoundHalfEven(x);
      ASSERT_EQ(RoundHalfEvenInt(x), expected) << x;
      if (hardware) {
        ASSERT_EQ(RoundHalfEvenHardware(x), expected) << x;
      }
    }
  }
  // Here the integer result has no negative zero, so -0.5 must give exactly 0.
  EXPECT_EQ(RoundHalfEvenInt(-0.5), 0);
  EXPECT_EQ(RoundHalfEvenInt(-1.5), -2);
  EXPECT_EQ(RoundHalfEvenInt(2.5), 2);
}

}  // namespace
}  // namespace memmerge
