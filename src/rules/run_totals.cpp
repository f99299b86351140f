/*
 * Gives the share of leeches among users, with a check that goes through the same steps first, so
 * that a caller can ask before the division fails.
 */
#include "rules/run_totals.h"

#include <cmath>

#include "runtime/arithmetic.h"

namespace ratiomon {

bool RunTotals::hasLeechPercent() const {
  const double leeches = static_cast<double>(leechCount) * 100.0;
  if (leeches == 0.0 && userCount == 0.0f) {
    return true;
  }
  const double users = static_cast<double>(userCount);
  return divides(leeches, users) && fitsSingle(std::floor(leeches / users));
}

float RunTotals::leechPercent() const {
  const double leeches = static_cast<double>(leechCount) * 100.0;
  if (leeches == 0.0 && userCount == 0.0f) {
    return 0.0f;
  }
  // 5 leeches among 30 users give 500 / 30 = 16.67, and floor leaves 16.
  return toSingle(std::floor(divide(leeches, static_cast<double>(userCount))));
}

}  // namespace ratiomon
