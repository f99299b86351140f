#pragma once

#include <cstddef>
#include <string_view>

namespace ratiomon {

// Converts the number at the start of a text, as a configuration line gives it: decimal with
// optional point and E or D exponent (blanks inside ignored), or &H / &O / & radix forms, with
// an optional type suffix (% & ! #). Whatever follows the number is ignored; a text with no
// digit gives 0. Raises Failure(overflow) for a value of 2^1024 - 2^970 or more or a radix
// number beyond 32 bits, Failure(typeMismatch) for a "%" or "&" suffix on a number not written
// as a whole number, and Failure(overflow) for one outside the suffix's range.
double parseNumber(std::string_view text);

}  // namespace ratiomon

namespace ratiomon {

// How parseNumber read a text, for telling a sysop when a line reads other than it looks: the
// value, whether the number held a digit at all (a text without one reads as 0), and where the
// number ended: right behind its type suffix, or else behind the blanks that follow it.
// Whatever stands from `end` on was ignored.
struct NumberReading {
  double value = 0;
  bool anyDigit = false;
  std::size_t end = 0;
};

// parseNumber, telling how it read the text; the same value and the same failures.
NumberReading readNumber(std::string_view text);

}  // namespace ratiomon
