#pragma once

#include <string_view>

namespace ratiomon {

// Converts the number at the start of a text, as a configuration line gives it: decimal with
// optional point and E or D exponent (blanks inside ignored), or &H / &O / & radix forms, with
// an optional type suffix (% & ! #). Whatever follows the number is ignored; a text with no
// digit gives 0. Raises Failure(overflow) for a value beyond double precision and
// Failure(typeMismatch) or Failure(overflow) for a suffix the number does not satisfy.
double parseNumber(std::string_view text);

}  // namespace ratiomon
