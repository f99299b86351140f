#include "platform/stream_keyboard.h"

#include <stdexcept>

namespace ratiomon {

// Not built yet.
std::string StreamKeyboard::readKey() { return {}; }

}  // namespace ratiomon
