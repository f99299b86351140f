/*
 * Decides from the console's state whether to hold the window, then looks for a key in short
 * slices until a fixed deadline.
 */
#include "platform/windows/closing_wait.h"

#include <algorithm>

namespace ratiomon {

bool ClosingWait::wanted(unsigned long consoleProcesses, bool inputIsConsole, bool outputIsConsole,
                         bool keyAwaited) {
  return consoleProcesses == 1 && inputIsConsole && outputIsConsole && !keyAwaited;
}

void ClosingWait::hold(Window& window, Clock& clock, const StopFlag& stop) {
  window.showPrompt(kPrompt);
  window.discardTypedAhead();
  const std::int64_t end = clock.milliseconds() + kLimitMilliseconds;
  while (!stop.raised()) {
    const std::int64_t left = end - clock.milliseconds();
    // With 30 ms left the look lasts 30 ms, not 100, to keep to the limit; testing left first
    // means no look gets a zero or negative time.
    if (left <= 0 || window.keyPressWithin(std::min(left, kLookMilliseconds))) {
      break;
    }
  }
  window.hidePrompt();
}

bool ClosingWait::keep(const Ending& ending, Window& window, Clock& clock, const StopFlag& stop) {
  if (!wanted(ending.consoleProcesses, ending.inputIsConsole, ending.outputIsConsole,
              ending.keyAwaited)) {
    return false;
  }
  hold(window, clock, stop);
  return true;
}

}  // namespace ratiomon
