#include "run/system_run.h"

#include <unistd.h>

#include <memory>

#include "platform/plain_display.h"
#include "platform/posix_console.h"
#include "platform/posix_file_system.h"
#include "platform/stream_keyboard.h"
#include "platform/system_clock.h"
#include "platform/terminal_display.h"
#include "platform/terminal_events.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_session.h"
#include "run/checker_run.h"

namespace ratiomon {

namespace {

class SignalStopRequest final : public StopRequest {
 public:
  bool requested() override { return TerminalEvents::stopRequested(); }
};

}  // namespace

int runOnSystem() {
  TerminalSession session;
  PosixFileSystem files;
  SystemClock clock;
  PosixConsole console;
  SignalStopRequest stop;

  std::unique_ptr<Display> display;
  if (session.outputIsTerminal()) {
    display = std::make_unique<TerminalDisplay>(STDOUT_FILENO, clock);
  } else {
    display = std::make_unique<PlainDisplay>(STDOUT_FILENO);
  }
  std::unique_ptr<Keyboard> keyboard;
  if (session.inputIsTerminal()) {
    keyboard = std::make_unique<TerminalKeyboard>(STDIN_FILENO);
  } else {
    keyboard = std::make_unique<StreamKeyboard>(STDIN_FILENO);
  }

  RunPlatform platform{files, *display, *keyboard, console, clock, stop};
  CheckerRun run(platform);
  return run.run();
}

}  // namespace ratiomon
