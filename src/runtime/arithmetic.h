#pragma once

#include <cstdint>

namespace ratiomon {

// The program's numeric model: working values are single precision, arithmetic is done in
// double and rounded when stored, and no infinity or NaN ever comes out. Every function here
// raises Failure(overflow) or Failure(divisionByZero) instead. Kept this way because the
// board's figures are single-precision numbers: counts, levels and percentages compare and
// print exactly as the board's own tools have them, fractions included.

// Rounds to the nearest single (ties to even). Overflow when the result would not be finite.
float toSingle(double value);

// Rounds to the nearest whole number, a half going to the even neighbour, and checks the range
// of the target. Overflow when the rounded value does not fit (or the value is not finite).
std::int16_t toInt16(double value);
std::int32_t toInt32(double value);

// Whether toInt16 would take the value, without failing.
bool fitsInt16(double value);

// a / b in double. Division by zero for a non-zero a over 0, Overflow for 0 / 0 and for a
// quotient that is not finite.
double divide(double a, double b);

// Whether toSingle, and divide, would give a result, without failing.
bool fitsSingle(double value);
bool divides(double a, double b);

}  // namespace ratiomon
