#pragma once

#include <cstdint>
#include <string_view>

#include "platform/contracts/clock.h"
#include "platform/contracts/stop_flag.h"

namespace ratiomon {

// Keeps the final screen in a console window that would vanish with the process. Started from
// Explorer, a console program gets a window of its own that closes as soon as it ends, so the
// last display, which the run promises to leave, would never be seen, nor would the log the
// preview prints. There, and only there, the run and the preview end with "Press any key to
// close this window." on the row below what they left (row 25 of an 80x25 window: a row further
// down would scroll row 1 out of it) and wait for a key press or kLimitMilliseconds. It never waits
// with standard input redirected (a batch file's or a scheduled task's "< NUL"), nor with standard
// output redirected (there is no screen to keep), nor after the failure report has already waited
// for its key.
class ClosingWait {
 public:
  static constexpr std::int64_t kLimitMilliseconds = 60'000;
  static constexpr std::string_view kPrompt = "Press any key to close this window.";

  // Whether to wait: `consoleProcesses` is the number of processes attached to the console
  // (GetConsoleProcessList; 1 when it is this process's alone, 0 when it cannot be told).
  static bool wanted(unsigned long consoleProcesses, bool inputIsConsole, bool outputIsConsole,
                     bool keyAwaited);

  // The console window as the wait uses it, apart so that tests can hand in a fake.
  class Window {
   public:
    virtual ~Window() = default;
    // Shows the prompt on the row below what the run left, and hides it again, giving back
    // what it covered, without moving the cursor.
    virtual void showPrompt(std::string_view prompt) = 0;
    virtual void hidePrompt() = 0;
    virtual void discardTypedAhead() = 0;
    // Waits up to `milliseconds` for a key press (not a modifier alone); true when one came.
    virtual bool keyPressWithin(std::int64_t milliseconds) = 0;
  };

  // Shows the prompt, discards keys typed ahead, and waits until a key is pressed, the limit
  // has passed or a stop is raised (Ctrl-C, the window closed); then hides the prompt.
  static void hold(Window& window, Clock& clock, const StopFlag& stop);

  // How the console stands when a program has said all it had to say.
  struct Ending {
    unsigned long consoleProcesses;
    bool inputIsConsole;
    bool outputIsConsole;
    bool keyAwaited;
  };

  // The end of each program: holds the window when the ending calls for it (wanted), else
  // leaves it untouched. True when it held. The run and the preview both end here, so a
  // double-clicked preview keeps its log in view as the run keeps its final screen.
  static bool keep(const Ending& ending, Window& window, Clock& clock, const StopFlag& stop);

  // How long one look for a key lasts at most, so that a stop ends the wait promptly.
  static constexpr std::int64_t kLookMilliseconds = 100;
};

}  // namespace ratiomon
