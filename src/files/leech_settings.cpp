#include "files/leech_settings.h"

#include <stdexcept>

namespace ratiomon {

// Not built yet.
LeechSettings loadSettings(InputFile&) { throw std::logic_error("loadSettings"); }

}  // namespace ratiomon
