#include "platform/plain_display.h"

#include <stdexcept>

namespace ratiomon {

// Not built yet.
void PlainDisplay::release(const ScreenFrame&) {}

}  // namespace ratiomon
