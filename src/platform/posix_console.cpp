#include "platform/posix_console.h"

#include <stdexcept>

namespace ratiomon {

// Not built yet.
bool PosixConsole::interactive() { return false; }
void PosixConsole::write(std::string_view) {}
void PosixConsole::waitForKey() {}

}  // namespace ratiomon
