#pragma once

#include <memory>

#include "platform/contracts/clock.h"
#include "platform/contracts/console.h"
#include "platform/contracts/display.h"
#include "platform/contracts/keyboard.h"
#include "platform/contracts/stop_flag.h"

namespace ratiomon {

// The operator's side of a run: the display and the keyboard that fit standard output and
// standard input (the status screen on a terminal or console, plain text otherwise; keys from
// the terminal or console, or bytes from redirected input), the console for the failure
// report. It raises `stop` (SystemPlatform's) for Ctrl-C and termination, and hands it to the
// keyboard and the console, whose waits it ends. Owns the terminal's or console's modes while
// it lives and gives them back on every way out of the process. One per process; each
// platform has its own implementation.
class OperatorSession {
 public:
  OperatorSession(Clock& clock, StopFlag& stop);
  ~OperatorSession();
  OperatorSession(const OperatorSession&) = delete;
  OperatorSession& operator=(const OperatorSession&) = delete;

  Display& display();
  Keyboard& keyboard();
  Console& console();

  // The run is over and all is written. Where the console window vanishes with the process
  // (on Windows, a console of this process's own, as Explorer makes it), keeps the final screen
  // until a key is pressed or a minute has passed; everywhere else returns at once.
  void keepFinalScreen();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace ratiomon
