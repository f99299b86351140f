#include "platform/terminal_session.h"

#include <stdexcept>

namespace ratiomon {

// Not built yet.
TerminalSession::TerminalSession() {}
TerminalSession::~TerminalSession() {}

}  // namespace ratiomon
