#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ratiomon {

// The one text form of every number the program shows or logs: a sign position (a blank or
// "-"), then at most seven significant digits of the stored binary value in fixed form, or in
// exponent form ("1.234568E+07") when they do not fit within seven places on either side of the
// point. No zero before a leading point, no trailing zeros. Pure; never fails.
//
// The program never produces an infinity or a NaN; should one arrive anyway it is shown as
// " INF", "-INF" or " NAN" rather than as digits.
class NumberText {
 public:
  // The longest text is "-1.234568E+07".
  static constexpr std::size_t kLongest = 13;
  using Buffer = std::array<char, 16>;

  static std::string format(float value);

  // The same text, formed at the start of `buffer` without allocating; the view points there.
  // Inline for whole numbers of up to seven digits, nearly every number the program shows or
  // logs.
  static std::string_view format(float value, Buffer& buffer) {
    const float magnitude = std::fabs(value);
    if (!shortWhole(magnitude)) {
      return formatOther(value, buffer);
    }
    auto n = static_cast<std::int32_t>(magnitude);
    // The sign position of 0 is a blank, also for a negative zero.
    buffer[0] = value < 0.0f ? '-' : ' ';
    const std::size_t digits = digitCount(n);
    for (std::size_t at = digits; at > 0; --at, n /= 10) {
      buffer[at] = static_cast<char>('0' + n % 10);
    }
    return {buffer.data(), digits + 1};
  }

  // How many characters format(value) has. A whole number of up to seven digits is counted
  // without forming its text.
  static std::size_t length(float value) {
    const float magnitude = std::fabs(value);
    if (shortWhole(magnitude)) {
      return 1 + digitCount(static_cast<std::int32_t>(magnitude));
    }
    return lengthOther(value);
  }

 private:
  // Whole numbers below 10^7 are their own digits: exact in a float, nothing to round, always
  // in fixed form. Tested without std::trunc, which is a library call on plain x86-64.
  static bool shortWhole(float magnitude) {
    return magnitude < 1e7f &&
           magnitude == static_cast<float>(static_cast<std::int32_t>(magnitude));
  }

  // Of a number below 10^7; most have only a few.
  static std::size_t digitCount(std::int32_t n) {
    std::size_t digits = 1;
    for (std::int32_t next = 10; n >= next && digits < 7; next *= 10) {
      ++digits;
    }
    return digits;
  }

  // Every number that is not a whole number of up to seven digits.
  static std::string_view formatOther(float value, Buffer& buffer);
  static std::size_t lengthOther(float value);
};

}  // namespace ratiomon
