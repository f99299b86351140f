#pragma once

#include <string>

namespace ratiomon::testing {

// Writes a board of `records` generated records to `path` with the built tools/make_board
// (about `leechPercent` % leeches and `uploaderPercent` % uploaders, from `seed`) and returns
// its bytes.
std::string largeBoard(const std::string& path, int records, int seed, int leechPercent,
                       int uploaderPercent);

}  // namespace ratiomon::testing
