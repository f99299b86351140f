#include "files/parse_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/failure.h"

namespace ratiomon {
namespace {

struct ValueCase {
  std::string text;
  double value;
};

struct FailureCase {
  std::string text;
  FailureKind kind;
};

void expectValues(const std::vector<ValueCase>& cases) {
  for (const ValueCase& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    try {
      EXPECT_EQ(parseNumber(c.text), c.value);
    } catch (const Failure& failure) {
      ADD_FAILURE() << failure.text();
    }
  }
}

void expectFailures(const std::vector<FailureCase>& cases) {
  for (const FailureCase& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    try {
      const double value = parseNumber(c.text);
      ADD_FAILURE() << "gave " << value;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), c.kind) << failure.text();
    }
  }
}

// `head`, `count` times `fill`, then `tail`. Built by appending: GCC 12 at -O2 takes a literal
// added in front of a temporary string for an overlapping copy and warns (-Wrestrict).
std::string padded(std::string_view head, std::size_t count, char fill, std::string_view tail) {
  std::string text(head);
  text.append(count, fill);
  text.append(tail);
  return text;
}

std::string blanks(std::size_t count) {
  return std::string(count, ' ');
}

constexpr double kLargest = std::numeric_limits<double>::max();
constexpr double kSmallestSubnormal = std::numeric_limits<double>::denorm_min();

TEST(ParseNumberTest, ConfigurationExamples) {
  expectValues({
      {"  25  ", 25},
      {"25 DOWNLOADS", 25},
      {"1,000", 1},
      {"1 000", 1000},
      {"-5", -5},
      {"1E3", 1000},
      {"1e3", 1000},
      {"1D3", 1000},
      {"2.5", 2.5},
      {"- .5", -0.5},
      {"1.2.3", 1.2},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&17", 15},
      {"&H10000", 65536},
      {"&HFFFFFFFF", -1},
      {"&H", 0},
      {"12%", 12},
      {"&HFFFF%", -1},
      {"&HFFFF&", 65535},
  });
  expectFailures({
      {"12.0%", FailureKind::typeMismatch},
      {"1E2%", FailureKind::typeMismatch},
      {"40000%", FailureKind::overflow},
      {"&H10000%", FailureKind::overflow},
      {"&HFFFFFFFF&", FailureKind::overflow},
      {"%", FailureKind::typeMismatch},
      {"1E400", FailureKind::overflow},
  });
}

TEST(ParseNumberTest, DecimalForm) {
  expectValues({
      {"\t\n 7", 7},       // leading space, tab and line feed
      {"\r7", 7},          // a carriage return is ignored inside the number
      {"1\t2\r\n3", 123},  // blanks between digits
      {"+ 4", 4},
      {"- 1 . 5 e + 1", -15},
      {"5.", 5},
      {".5", 0.5},
      {".", 0},
      {"000123", 123},
      {"0.0005E4", 5},
      {"2.5d-1", 0.25},
      {"25D-2", 0.25},
      {"1.5E+3", 1500},
      {"5E", 5},  // a lone exponent letter gives exponent 0
      {"5E+", 5},
      {"5d-x", 5},
      {"1-2", 1},  // a sign after the digits starts no exponent
      {"1+2", 1},
      {"1E2E3", 100},
      {"1E2.5", 100},
      {"1E-+3", 1},
      {"+-5", 0},
      {"--5", 0},
      {"E5", 0},
      {"0E99999", 0},
      {"1E0000000000000000000000000002", 100},
      {"1E-99999999999", 0},
      {"7!", 7},
      {"2.5#", 2.5},
      {"12 X%", 12},  // the suffix must be the first character after the number
  });
  expectFailures({
      {"1E99999999999", FailureKind::overflow},
      {"1E400!", FailureKind::overflow},
      // A carriage return is no leading blank, so this "&" is a suffix without digits.
      {" \r&H10", FailureKind::typeMismatch},
  });
}

TEST(ParseNumberTest, ZeroHasNoSign) {
  for (const char* text : {"-0", "-0.0E5", "-1E-400", "-"}) {
    SCOPED_TRACE(text);
    const double value = parseNumber(text);
    EXPECT_EQ(value, 0.0);
    EXPECT_FALSE(std::signbit(value));
  }
}

TEST(ParseNumberTest, OnlyEighteenSignificantDigitsCount) {
  expectValues({
      // 2^64 + 2^11 + 1 would round up; cut to 18 digits it lies below the halfway point.
      {"18446744073709553665", 0x1p64},
      {"1152921504606847105", 0x1p60},
      // Leading zeros are not significant, so all 18 digits after them are kept.
      {std::string(21, '0') + "1.00000000000003475", 0x1.000000000009cp+0},
      {padded("0.", 22, '0', "100000000000003475E23"), 0x1.000000000009cp+0},
  });
  // Dropped digits still count towards the size of the number.
  EXPECT_EQ(parseNumber("12345678901234567899"), parseNumber("123456789012345678E2"));
  EXPECT_EQ(parseNumber("0.1234567890123456789"), parseNumber("0.123456789012345678"));
  EXPECT_EQ(parseNumber(std::string(255, '9')), parseNumber("999999999999999999E237"));
}

TEST(ParseNumberTest, OnlyTheFirst255CharactersCount) {
  expectValues({
      {padded("1", 253, ' ', "2"), 12},
      {padded("1", 254, ' ', "2"), 1},
      {blanks(300) + padded("1", 253, ' ', "2"), 12},  // leading blanks are not counted
      {padded("1.5", 252, ' ', "%"), 1.5},             // a suffix outside the window is not seen
      {padded("&H", 254, '0', "1"), 1},
      {padded("&H", 255, '0', "1"), 0},
  });
  expectFailures({{padded("1.5", 251, ' ', "%"), FailureKind::typeMismatch}});
}

// How a text was read, for telling a sysop when a line reads other than it looks: whether it
// held a digit, and where the number ended (suffix and the blanks behind it included).
TEST(ParseNumberTest, ReadingTellsWhetherThereWasADigitAndWhereTheNumberEnded) {
  struct Case {
    std::string text;
    double value;
    bool anyDigit;
    std::size_t end;
  };
  const Case cases[] = {
      {"10", 10, true, 2},
      {"  25  ", 25, true, 6},
      {"1,000", 1, true, 1},
      {"1.000.000", 1, true, 5},
      {"1 000", 1000, true, 5},
      {"25 DOWNLOADS", 25, true, 4},  // the D starts an exponent without digits
      {"12% more", 12, true, 3},      // a suffix ends the number
      {"ten", 0, false, 0},
      {"", 0, false, 0},
      {"   ", 0, false, 3},
      {"-", 0, false, 1},
      {"  &H10,5", 16, true, 6},
      {"&H", 0, false, 2},
      {"&17 x", 15, true, 4},
      {"&HFFFF& left", 65535, true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    const NumberReading reading = readNumber(c.text);
    EXPECT_EQ(reading.value, c.value);
    EXPECT_EQ(reading.value, parseNumber(c.text)) << "the same value as parseNumber";
    EXPECT_EQ(reading.anyDigit, c.anyDigit);
    EXPECT_EQ(reading.end, c.end);
  }
}

// The exact product rounded to 64 bits and then to double differs from a single rounding
// wherever the first rounding lands on a halfway point of double precision.
TEST(ParseNumberTest, RoundsThroughA64BitSignificand) {
  expectValues({
      {"1.00000000000003475", 0x1.000000000009cp+0},  // once rounded: ...09dp+0
      {"123456789044148382E-30", 0x1.15fffe55517fep-43},
      {"123456789057491897E200", 0x1.1e8094d69c8d0p+721},
      {"123456789012364738E-326", 0x0.0e343904604f6p-1022},  // in the subnormal range
      // Exactly halfway at 64 bits, to even, which is then exactly halfway at 53 bits, to even;
      // the exact value lies above that second halfway point.
      {"147573952589676757E3", 0x1.000000000000ap+67},
      {"147573952589684523E3", 0x1.00000000000f8p+67},  // and here both to even go up
      {"9007199254740993", 0x1p53},                     // 2^53 + 1, halfway: to even
      {"9007199254740995", 0x1p53 + 4},
      {"0.1", 0.1},
      {"1.7976931348623157E308", kLargest},
      {"2.2250738585072014E-308", std::numeric_limits<double>::min()},
  });
}

// For powers of ten up to 10^27 the power is exact in x86 extended precision, so one extended
// multiplication or division followed by a conversion to double is the same rounding.
TEST(ParseNumberTest, AgreesWithExtendedPrecisionForExactPowers) {
  if constexpr (std::numeric_limits<long double>::digits != 64) {
    GTEST_SKIP() << "long double is not x86 extended precision here";
  } else {
    for (const unsigned long long digits :
         {1ULL, 7ULL, 123456789ULL, 100000000000003475ULL, 123456789044148382ULL,
          999999999999999999ULL, 314159265358979323ULL}) {
      for (int power = -27; power <= 27; ++power) {
        long double scale = 1;
        for (int i = 0; i < std::abs(power); ++i) {
          scale *= 10;
        }
        const long double product = power < 0 ? digits / scale : digits * scale;
        const std::string text = std::to_string(digits) + "E" + std::to_string(power);
        EXPECT_EQ(parseNumber(text), static_cast<double>(product)) << text;
      }
    }
  }
}

TEST(ParseNumberTest, LargestAndSmallestMagnitudes) {
  // 2^1024 - 2^970 = 1.797693134862315807937...E308 is the first value that fails.
  expectValues({
      {"1.79769313486231580E308", kLargest},
      {"-1.79769313486231580E308", -kLargest},
      {"4.9406564584124654E-324", kSmallestSubnormal},
      {"-4.9406564584124654E-324", -kSmallestSubnormal},
      {"2.4703282292062328E-324", kSmallestSubnormal},  // just above half the smallest
      {"2.4703282292062327E-324", 0},                   // just below it
      {"1E-310", 0x0.012688b70e62bp-1022},
      {"1E-50", 1E-50},
  });
  expectFailures({
      {"1.79769313486231581E308", FailureKind::overflow},
      {"-1.79769313486231581E308", FailureKind::overflow},
      {"1E309", FailureKind::overflow},
  });
}

TEST(ParseNumberTest, RadixForms) {
  expectValues({
      {"&h1f", 31},
      {"&o17", 15},
      {"&O777", 511},
      {"&18", 1},  // 8 is no octal digit
      {"&O", 0},
      {"&", 0},
      {"&H FF", 0},  // no blanks inside a radix number
      {"&HFF FF", 255},
      {"&H7FFF", 32767},
      {"&H7FFFFFFF", 2147483647},
      {"&H80000000", -2147483648.0},
      {"&H+FFFF", -1},
      {"&H-1", -1},
      {"&-17", -15},
      {"&H-FFFF", -65535},  // negated as 32 bits, never read as 16
      {"&H-80000000", -2147483648.0},
      {"&H-FFFFFFFF", 1},
      {"&H000000000001", 1},  // leading zeros do not count against 32 bits
      {"&HFFFF !", -1},
  });
  expectFailures({
      {"&H100000000", FailureKind::overflow},
      {"&O40000000000", FailureKind::overflow},
      {"&H-100000000", FailureKind::overflow},
  });
}

TEST(ParseNumberTest, WholeNumberSuffixes) {
  expectValues({
      {"-32768%", -32768},
      {"32767%", 32767},
      {"1 2 %", 12},
      {"-0%", 0},
      {"2147483647&", 2147483647},
      {"-2147483648&", -2147483648.0},
      {"40000&", 40000},
      {"&H8000%", -32768},
      {"&HFFFF %", -1},
      {"&H-8000%", -32768},
      {"&H8000&", 32768},
      {"&H-80000000&", -2147483648.0},
  });
  expectFailures({
      {"32768%", FailureKind::overflow},
      {"-32769%", FailureKind::overflow},
      {"12345678901234567890%", FailureKind::overflow},
      {"2147483648&", FailureKind::overflow},
      {"-2147483649&", FailureKind::overflow},
      {"12.%", FailureKind::typeMismatch},
      {".5&", FailureKind::typeMismatch},
      {"1E%", FailureKind::typeMismatch},  // a lone exponent letter is still an exponent
      {"-%", FailureKind::typeMismatch},
      {"&H%", FailureKind::typeMismatch},
      {"&%", FailureKind::typeMismatch},
      {"&H-8001%", FailureKind::overflow},
      {"&HFFFFFFFF%", FailureKind::overflow},  // the written value is beyond 16 bits
      {"&H80000000&", FailureKind::overflow},
      {"&H-80000001&", FailureKind::overflow},
  });
}

}  // namespace
}  // namespace ratiomon
