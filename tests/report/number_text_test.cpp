#include "report/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace ratiomon {
namespace {

struct Case {
  float value;
  const char* text;
};

TEST(NumberTextTest, WorkedExamples) {
  const Case cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {1.0f, " 1"},
      {27.0f, " 27"},
      {-1.0f, "-1"},
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {0.1f, " .1"},
      {12.5f, " 12.5"},
      {1000.5f, " 1000.5"},
      {123456.7f, " 123456.7"},
      {1234.5678f, " 1234.568"},
      {1234567.0f, " 1234567"},
      {1234568.5f, " 1234569"},  // an exact half rounds away from zero
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {-12345678.0f, "-1.234568E+07"},
      // Quotients are single-precision divisions, as the program computes them.
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {100.0f / 3.0f, " 33.33333"},
      {5851.0f / 1170.0f, " 5.000854"},
      {0.001f, " .001"},
      {0.0000999999997f, " .0001"},  // stored as 0.0000999999974..., carries to a new digit
      {0.0000015f, " .0000015"},
      {1E-7f, " .0000001"},
      {1.2E-7f, " 1.2E-07"},
      {0.00001234f, " 1.234E-05"},
      {1E-8f, " 1E-08"},
      {-32768.0f, "-32768"},
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      // The stored value decides, not the decimal it was written as.
      {99999.995f, " 99999.99"},   // stored as 99999.9921875
      {0.12345675f, " .1234567"},  // stored as 0.1234567463...
      {40.0f, " 40"},
      {12.50f, " 12.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText::format(c.value), c.text) << "value " << c.value;
    EXPECT_EQ(NumberText::length(c.value), std::string(c.text).size()) << "value " << c.value;
  }
}

TEST(NumberTextTest, SixteenBitValuesAreWholeNumbersWithTheirSignPosition) {
  for (int i = -32768; i <= 32767; ++i) {
    // Appended rather than added to a literal, which GCC 12 takes for an overlapping copy.
    std::string expected(i < 0 ? 0 : 1, ' ');
    expected += std::to_string(i);
    ASSERT_EQ(NumberText::format(static_cast<float>(i)), expected);
    ASSERT_EQ(NumberText::length(static_cast<float>(i)), expected.size());
  }
}

// The text formed in a caller's buffer is the same text, at the buffer's start.
TEST(NumberTextTest, TheTextInABufferIsTheSameText) {
  for (const float value : {0.0f, -7.0f, 1234567.0f, 0.5f, -1.234568e7f, 1e-30f}) {
    NumberText::Buffer buffer;
    buffer.fill('#');
    const std::string_view text = NumberText::format(value, buffer);
    EXPECT_EQ(text, NumberText::format(value));
    EXPECT_EQ(text.data(), buffer.data());
    EXPECT_LE(text.size(), NumberText::kLongest);
  }
}

TEST(NumberTextTest, FixedAndExponentBoundaries) {
  const Case cases[] = {
      // Seven digits before the point at most.
      {9999999.0f, " 9999999"},
      {-9999999.0f, "-9999999"},
      {10000000.0f, " 1E+07"},
      {10000001.0f, " 1E+07"},
      {10000005.0f, " 1.000001E+07"},
      {8388606.5f, " 8388607"},
      {8388607.5f, " 8388608"},
      {1234567.375f, " 1234567"},
      {1234567.5f, " 1234568"},
      {999999.9375f, " 999999.9"},
      {999999.96875f, " 1000000"},  // the carry makes a seventh digit before the point
      // Seven places after the point at most.
      {0.0000001f, " .0000001"},
      {0.00000012f, " 1.2E-07"},
      {0.000000099999994f, " 9.999999E-08"},  // the largest single below 1E-7
      {1E-8f, " 1E-08"},
      {-1E-8f, "-1E-08"},
      {0.00000015f, " 1.5E-07"},
      {0.1234567f, " .1234567"},
      {0.0123456f, " .0123456"},
      {0.01234567f, " 1.234567E-02"},
      {0.0000009999999f, " 9.999999E-07"},
      {0.00001f, " .00001"},  // stored as 0.00000999999974..., rounds up to one digit
      // Exponent form keeps two exponent digits.
      {1E+10f, " 1E+10"},
      {-2.5E-30f, "-2.5E-30"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText::format(c.value), c.text) << "value " << c.value;
    EXPECT_EQ(NumberText::length(c.value), std::string(c.text).size()) << "value " << c.value;
  }
}

TEST(NumberTextTest, InfinityAndNotANumberGetAWordInsteadOfDigits) {
  const Case cases[] = {
      {std::numeric_limits<float>::infinity(), " INF"},
      {-std::numeric_limits<float>::infinity(), "-INF"},
      {std::numeric_limits<float>::quiet_NaN(), " NAN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText::format(c.value), c.text);
    EXPECT_EQ(NumberText::length(c.value), std::string(c.text).size());
  }
}

// What a text shows, read back from its characters: the significant digits (at most seven, the
// last not zero) and the decimal exponent of the first one.
struct Shown {
  bool wellFormed = false;
  bool exponentForm = false;
  std::string digits;
  int firstExponent = 0;
};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads "d[.d...]E±NN", ".0...d", "d...d" or "d...d.d...d"; anything else is not well formed.
Shown readBody(const std::string& body) {
  Shown shown;
  const std::size_t mark = body.find('E');
  const std::string mantissa = body.substr(0, mark);
  const std::size_t point = mantissa.find('.');
  const std::string whole = mantissa.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : mantissa.substr(point + 1);
  for (char c : whole + fraction) {
    if (!isDigit(c)) {
      return shown;
    }
  }
  if (point != std::string::npos && (fraction.empty() || fraction.back() == '0')) {
    return shown;  // a trailing point or a trailing zero after the point
  }
  if (!whole.empty() && whole.front() == '0') {
    return shown;  // no zero before the point, no leading zeros
  }
  if (mark != std::string::npos) {
    const std::string exponent = body.substr(mark + 1);
    if (whole.size() != 1 || exponent.size() != 3 || (exponent[0] != '+' && exponent[0] != '-') ||
        !isDigit(exponent[1]) || !isDigit(exponent[2])) {
      return shown;
    }
    shown.exponentForm = true;
    shown.digits = whole + fraction;
    shown.firstExponent = std::atoi(exponent.c_str());
  } else if (whole.empty()) {
    const std::size_t zeros = fraction.find_first_not_of('0');
    shown.digits = fraction.substr(zeros);
    shown.firstExponent = -static_cast<int>(zeros) - 1;
  } else {
    shown.digits = whole + fraction;
    shown.firstExponent = static_cast<int>(whole.size()) - 1;
  }
  while (!shown.digits.empty() && shown.digits.back() == '0') {
    shown.digits.pop_back();
  }
  shown.wellFormed = !shown.digits.empty() && shown.digits.size() <= 7;
  return shown;
}

void checkText(float value) {
  const std::string text = NumberText::format(value);
  SCOPED_TRACE("value " + std::to_string(value) + " text \"" + text + "\"");
  ASSERT_GE(text.size(), 2u);
  ASSERT_LE(text.size(), NumberText::kLongest);
  EXPECT_EQ(NumberText::length(value), text.size());
  EXPECT_EQ(text[0], std::signbit(value) ? '-' : ' ');

  const Shown shown = readBody(text.substr(1));
  ASSERT_TRUE(shown.wellFormed);
  const int n = static_cast<int>(shown.digits.size());
  const int k = shown.firstExponent - n + 1;
  EXPECT_EQ(shown.exponentForm, !(std::abs(k) <= 7 && n + k <= 7));

  char* end = nullptr;
  const double readBack = std::strtod(text.c_str(), &end);
  EXPECT_EQ(end, text.c_str() + text.size());
  // Seven digits are within half a unit of the seventh; the slack covers the 16-digit step and
  // the inexact power of ten.
  const double halfUnit = 0.5 * std::pow(10.0, shown.firstExponent - 6) * (1.0 + 1e-8);
  EXPECT_LE(std::fabs(readBack - static_cast<double>(value)), halfUnit);
}

TEST(NumberTextTest, EveryTextIsWellFormedAndReadsBackWithinSevenDigits) {
  std::mt19937 bits(20261222);
  // Any finite single, and singles between 2^-30 and 2^30 where both forms meet.
  std::uniform_int_distribution<std::uint32_t> moderateExponent(127 - 30, 127 + 30);
  int checked = 0;
  while (checked < 100000) {
    const std::uint32_t pattern = bits();
    const float anyValue = std::bit_cast<float>(pattern);
    if (!std::isfinite(anyValue) || anyValue == 0.0f) {
      continue;
    }
    const std::uint32_t moderatePattern = (pattern & 0x807FFFFFu) | (moderateExponent(bits) << 23);
    checkText(anyValue);
    checkText(std::bit_cast<float>(moderatePattern));
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
    ++checked;
  }
}

}  // namespace
}  // namespace ratiomon
