#include "platform/terminal_keyboard.h"

#include <stdexcept>

namespace ratiomon {

// Not built yet.
TerminalKeyboard::TerminalKeyboard(int fd) : fd_(fd) {}
std::string TerminalKeyboard::readKey() { return {}; }

}  // namespace ratiomon
