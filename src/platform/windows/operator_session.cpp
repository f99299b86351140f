#include "platform/operator_session.h"

#include "platform/windows/console_display.h"
#include "platform/windows/console_events.h"
#include "platform/windows/console_keyboard.h"
#include "platform/windows/console_session.h"
#include "platform/windows/plain_display.h"
#include "platform/windows/stream_keyboard.h"
#include "platform/windows/windows_console.h"

namespace ratiomon {

namespace {

class ControlStopRequest final : public StopRequest {
 public:
  bool requested() override { return ConsoleEvents::stopRequested(); }
};

}  // namespace

struct OperatorSession::Parts {
  Parts()
      : console(session.input(), session.output(), session.inputIsConsole(),
                session.outputIsConsole()) {}

  // First in, last out: the console's modes are taken before anything draws and given back
  // after the display has handed the console back.
  ConsoleSession session;
  WindowsConsole console;
  ControlStopRequest stop;
  std::unique_ptr<Display> display;
  std::unique_ptr<Keyboard> keyboard;
};

OperatorSession::OperatorSession(Clock& clock) : parts_(std::make_unique<Parts>()) {
  const ConsoleSession& session = parts_->session;
  if (session.outputIsConsole()) {
    parts_->display = std::make_unique<ConsoleDisplay>(session.output(), clock, session.cursor());
  } else {
    parts_->display = std::make_unique<PlainDisplay>(session.output());
  }
  if (session.inputIsConsole()) {
    parts_->keyboard = std::make_unique<ConsoleKeyboard>(session.input());
  } else {
    parts_->keyboard = std::make_unique<StreamKeyboard>(session.input());
  }
}

OperatorSession::~OperatorSession() = default;

Display& OperatorSession::display() {
  return *parts_->display;
}

Keyboard& OperatorSession::keyboard() {
  return *parts_->keyboard;
}

Console& OperatorSession::console() {
  return parts_->console;
}

StopRequest& OperatorSession::stop() {
  return parts_->stop;
}

}  // namespace ratiomon
