/*
 * Prints the broken property, then aborts.
 */
#include "fuzz_check.h"

#include <cstdio>
#include <cstdlib>

namespace ratiomon::fuzzing {

void fuzzFail(std::string_view what) {
  // The precision bounds a view that may lack a terminator.
  std::fprintf(stderr, "\nproperty broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace ratiomon::fuzzing
