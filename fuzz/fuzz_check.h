#pragma once

#include <string_view>

namespace ratiomon::fuzzing {

// Reports a broken property on standard error and aborts, which libFuzzer records as a crash
// and saves the input for.
[[noreturn]] void fuzzFail(std::string_view what);

inline void fuzzCheck(bool holds, std::string_view what) {
  if (!holds) {
    fuzzFail(what);
  }
}

}  // namespace ratiomon::fuzzing
