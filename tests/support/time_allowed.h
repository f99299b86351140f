#pragma once

#include <chrono>

namespace ratiomon::testing {

// How many times slower than at native speed the programs this test program waits for run:
// RATIOMON_TEST_SLOWDOWN from the environment, which a build gives the tests that run another
// build's programs (the whole runs of a build under qemu or wine), or else the factor of the
// build this test program was made in (under an emulator or the sanitizers), as its CTest time
// limits count it (cmake/test-time-limits.cmake).
int slowdown();

// The moment `nativeSeconds` from now, stretched by slowdown(): the limit of a wait that only a
// program that hangs reaches, which a slower host or a loaded machine must not reach first.
std::chrono::steady_clock::time_point deadlineAfter(int nativeSeconds);

}  // namespace ratiomon::testing
