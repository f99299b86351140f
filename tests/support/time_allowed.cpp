/*
 * Stretches the tests' time limits by one factor, settled at the first call and kept for the life
 * of the process.
 */
#include "support/time_allowed.h"

#include <cstdlib>

namespace ratiomon::testing {

int slowdown() {
  static const int factor = [] {
    const char* given = std::getenv("RATIOMON_TEST_SLOWDOWN");
    // Unset, "0" or "fast" all give 0 here, so the compiled-in factor applies.
    const int named = given != nullptr ? std::atoi(given) : 0;
    return named > 0 ? named : RATIOMON_TEST_SLOWDOWN;
  }();
  return factor;
}

std::chrono::steady_clock::time_point deadlineAfter(int nativeSeconds) {
  return std::chrono::steady_clock::now() + std::chrono::seconds(nativeSeconds) * slowdown();
}

}  // namespace ratiomon::testing
