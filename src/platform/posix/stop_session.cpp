#include "platform/contracts/stop_session.h"

#include "platform/posix/terminal_session.h"

namespace ratiomon {

// The terminal session's handlers, on no terminal: the night's own output goes to files, and a
// sysop who starts it by hand keeps the terminal's modes.
struct StopSession::Parts {
  explicit Parts(StopFlag& stop) : session(-1, -1, stop) {}
  TerminalSession session;
};

StopSession::StopSession(StopFlag& stop) : parts_(std::make_unique<Parts>(stop)) {}

StopSession::~StopSession() = default;

}  // namespace ratiomon
