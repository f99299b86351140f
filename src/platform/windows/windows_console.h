#pragma once

#include <windows.h>

#include "platform/console.h"
#include "platform/stop_flag.h"

namespace ratiomon {

// Standard input and output of the process as the console, for the failure report. Text goes
// out with CR LF line ends; a missing standard output is never written. A stop ends the wait
// for a key.
class WindowsConsole final : public Console {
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

 private:
  HANDLE input_;
  HANDLE output_;
  bool inputIsConsole_;
  bool outputIsConsole_;
  const StopFlag& stop_;
};

}  // namespace ratiomon
