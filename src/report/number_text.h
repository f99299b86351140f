#pragma once

#include <string>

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
  static std::string format(float value);
};

}  // namespace ratiomon
