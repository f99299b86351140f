#include "report/number_text.h"

#include <stdexcept>

namespace ratiomon {

// Not built yet.
std::string NumberText::format(float) { throw std::logic_error("format"); }

}  // namespace ratiomon
