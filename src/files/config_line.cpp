#include "files/config_line.h"

#include <stdexcept>

namespace ratiomon {

// Not built yet.
std::string readConfigLine(InputFile&) { throw std::logic_error("readConfigLine"); }

}  // namespace ratiomon
