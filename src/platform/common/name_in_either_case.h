#pragma once

#include <algorithm>
#include <string_view>

namespace ratiomon {

// Whether two names of a folder are one where the folder takes ASCII letters in either case
// (Windows, FAT and exFAT): the program's own names are ASCII, so no other letter matters.
inline bool sameNameInEitherCase(std::string_view a, std::string_view b) {
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [&upper](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace ratiomon
