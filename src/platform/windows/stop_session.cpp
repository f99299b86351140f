#include "platform/contracts/stop_session.h"

#include "platform/windows/console_session.h"

namespace ratiomon {

// The console session's control handler, which holds a closing console until the session
// ends: the night is filed by then.
struct StopSession::Parts {
  explicit Parts(StopFlag& stop) : session(stop) {}
  ConsoleSession session;
};

StopSession::StopSession(StopFlag& stop) : parts_(std::make_unique<Parts>(stop)) {}

StopSession::~StopSession() = default;

}  // namespace ratiomon
