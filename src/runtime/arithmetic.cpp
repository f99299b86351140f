#include "runtime/arithmetic.h"

#include <cmath>
#include <limits>

#include "runtime/failure.h"

namespace ratiomon {

namespace {

// nearbyint follows the current rounding mode, which this program never changes from the
// default round-half-to-even.
template <typename Whole>
Whole toWhole(double value) {
  if (!std::isfinite(value)) {
    throw Failure(FailureKind::overflow);
  }
  const double whole = std::nearbyint(value);
  if (whole < static_cast<double>(std::numeric_limits<Whole>::min()) ||
      whole > static_cast<double>(std::numeric_limits<Whole>::max())) {
    throw Failure(FailureKind::overflow);
  }
  return static_cast<Whole>(whole);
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

double divide(double a, double b) {
  if (b == 0.0) {
    throw Failure(a == 0.0 || std::isnan(a) ? FailureKind::overflow : FailureKind::divisionByZero);
  }
  const double quotient = a / b;
  if (!std::isfinite(quotient)) {
    throw Failure(FailureKind::overflow);
  }
  return quotient;
}

}  // namespace ratiomon
