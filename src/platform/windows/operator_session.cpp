/*
 * Assembles the operator's screen, keyboard and console from one ConsoleSession. Output and input
 * are chosen separately, so a run with redirected output can still read console keys, and the
 * reverse. Since the session refuses a second live one, constructing another OperatorSession while
 * this one exists throws std::logic_error.
 */
#include "platform/contracts/operator_session.h"

#include "platform/common/plain_display.h"
#include "platform/windows/console_display.h"
#include "platform/windows/console_keyboard.h"
#include "platform/windows/console_session.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_stream_keyboard.h"
#include "platform/windows/write_all.h"

namespace ratiomon {

struct OperatorSession::Parts {
  Parts(Clock& clock, StopFlag& stop)
      : clock(clock),
        stop(stop),
        session(stop),
        console(session.input(), session.output(), session.inputIsConsole(),
                session.outputIsConsole(), stop) {}

  // Held by reference, so the clock and the stop flag must outlive the session.
  Clock& clock;
  StopFlag& stop;
  // First in, last out: the console's modes are taken before anything draws and given back
  // after the display has handed the console back.
  ConsoleSession session;
  // Declared after session because its constructor reads the session's handles.
  WindowsConsole console;
  std::unique_ptr<Display> display;
  std::unique_ptr<Keyboard> keyboard;
};

OperatorSession::OperatorSession(Clock& clock, StopFlag& stop)
    : parts_(std::make_unique<Parts>(clock, stop)) {
  const ConsoleSession& session = parts_->session;
  if (session.outputIsConsole()) {
    parts_->display = std::make_unique<ConsoleDisplay>(session.output(), clock, session.cursor());
  } else {
    // The lambda keeps its own copy of the handle, and the result of the write is dropped, so a
    // failed write does not end the run.
    const HANDLE output = session.output();
    parts_->display = std::make_unique<PlainDisplay>(
        "\r\n", [output](std::string_view text) { static_cast<void>(writeAll(output, text)); });
  }
  if (session.inputIsConsole()) {
    parts_->keyboard = std::make_unique<ConsoleKeyboard>(session.input());
  } else {
    parts_->keyboard = std::make_unique<WindowsStreamKeyboard>(session.input(), stop,
                                                               ConsoleSession::redirectedRead());
  }
}

// Defaulted here, where Parts is complete, as unique_ptr needs to delete it.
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

// Must run while the session is alive, since the wait uses its console and stop flag.
void OperatorSession::keepFinalScreen() {
  const ConsoleSession& session = parts_->session;
  ClosingWait::keep({ConsoleSession::consoleProcesses(), session.inputIsConsole(),
                     session.outputIsConsole(), parts_->console.keyAwaited()},
                    parts_->console, parts_->clock, parts_->stop);
}

}  // namespace ratiomon
