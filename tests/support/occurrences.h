#pragma once

#include <cstddef>
#include <string_view>

namespace ratiomon::testing {

// How often `part` stands in `text`, counting overlapping places.
std::size_t occurrences(std::string_view text, std::string_view part);

}  // namespace ratiomon::testing
