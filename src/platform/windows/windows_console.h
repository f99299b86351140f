#pragma once

#include <windows.h>

#include <vector>

#include "platform/contracts/console.h"
#include "platform/contracts/stop_flag.h"
#include "platform/windows/closing_wait.h"

namespace ratiomon {

// Standard input and output of the process as the console, for the failure report and for the
// wait that keeps the final screen in a window of its own (ClosingWait). Text goes out with CR
// LF line ends; a missing standard output is never written. A stop ends every wait for a key.
class WindowsConsole final : public Console, public ClosingWait::Window {
 public:
  WindowsConsole(HANDLE input, HANDLE output, bool inputIsConsole, bool outputIsConsole,
                 const StopFlag& stop)
      : input_(input),
        output_(output),
        inputIsConsole_(inputIsConsole),
        outputIsConsole_(outputIsConsole),
        stop_(stop) {}

  bool interactive() override { return inputIsConsole_ && outputIsConsole_; }
  void write(std::string_view text) override;
  void waitForKey() override;

  // Whether waitForKey() has waited for a key: then the final screen has been seen.
  bool keyAwaited() const { return keyAwaited_; }

  // The console window for ClosingWait. The prompt goes on the cursor's row, where the display
  // left the cursor below the last row it showed.
  void showPrompt(std::string_view prompt) override;
  void hidePrompt() override;
  void discardTypedAhead() override;
  bool keyPressWithin(std::int64_t milliseconds) override;

 private:
  HANDLE input_;
  HANDLE output_;
  bool inputIsConsole_;
  bool outputIsConsole_;
  const StopFlag& stop_;
  bool keyAwaited_ = false;
  // What the prompt covers, to be given back.
  std::vector<CHAR_INFO> covered_;
  SMALL_RECT promptRegion_{};
};

}  // namespace ratiomon
