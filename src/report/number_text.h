#pragma once

#include <array>
#include <cstddef>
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
  static std::string_view format(float value, Buffer& buffer);

  // How many characters format(value) has. A whole number of up to seven digits, which is
  // nearly every number the program shows, is counted without forming its text.
  static std::size_t length(float value);
};

}  // namespace ratiomon
