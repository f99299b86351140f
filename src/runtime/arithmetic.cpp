/*
 * Narrows doubles and divides them, checking that each result fits before handing it on. The
 * converting functions and divide throw Failure in the cases where their yes-or-no counterparts
 * return false, so a caller can ask first and avoid the throw.
 */
#include "runtime/arithmetic.h"

#include <cmath>
#include <limits>

#include "runtime/failure.h"

namespace ratiomon {

namespace {

// nearbyint follows the current rounding mode, which this program never changes from the
// default round-half-to-even. False, and `whole` untouched, when the value does not fit.
template <typename Whole>
bool roundInto(double value, Whole& whole) {
  if (!std::isfinite(value)) {
    return false;
  }
  const double rounded = std::nearbyint(value);
  // Tested after rounding: for int16, 32767.4 becomes 32767 and fits, while 32767.5 becomes 32768
  // and does not. The cast below would be undefined for a value out of range.
  if (rounded < static_cast<double>(std::numeric_limits<Whole>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<Whole>::max())) {
    return false;
  }
  whole = static_cast<Whole>(rounded);
  return true;
}

template <typename Whole>
Whole toWhole(double value) {
  Whole whole{};
  if (!roundInto(value, whole)) {
    throw Failure(FailureKind::overflow);
  }
  return whole;
}

}  // namespace

float toSingle(double value) {
  const float single = static_cast<float>(value);
  if (!std::isfinite(single)) {
    throw Failure(FailureKind::overflow);
  }
  return single;
}

std::int16_t toInt16(double value) {
  return toWhole<std::int16_t>(value);
}

std::int32_t toInt32(double value) {
  return toWhole<std::int32_t>(value);
}

bool fitsInt16(double value) {
  std::int16_t whole{};
  return roundInto(value, whole);
}

bool fitsSingle(double value) {
  return std::isfinite(static_cast<float>(value));
}

bool divides(double a, double b) {
  return b != 0.0 && std::isfinite(a / b);
}

double divide(double a, double b) {
  if (b == 0.0) {
    // 0/0 counts as overflow, 5/0 as division by zero.
    throw Failure(a == 0.0 || std::isnan(a) ? FailureKind::overflow : FailureKind::divisionByZero);
  }
  const double quotient = a / b;
  // Finite operands can still overflow, as 1e308 / 0.1 does.
  if (!std::isfinite(quotient)) {
    throw Failure(FailureKind::overflow);
  }
  return quotient;
}

}  // namespace ratiomon
