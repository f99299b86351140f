#include "files/parse_number.h"

#include <stdexcept>

namespace ratiomon {

// Not built yet.
double parseNumber(std::string_view) { throw std::logic_error("parseNumber"); }

}  // namespace ratiomon
