#include "platform/contracts/stop_signals.h"

#include <windows.h>

namespace ratiomon {

// Ctrl+C and the console's close come to a handler the console session installs; there is no
// signal mask to hold them with.
void holdStopSignals() {}

// A program that Ctrl-C ends by the default handler exits with STATUS_CONTROL_C_EXIT; cmd's
// ERRORLEVEL and Task Scheduler's last result show a stopped run the same way.
void endByStop(const StopFlag& stop) {
  if (stop.raised()) {
    ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  }
}

int stoppedExitStatus(const StopFlag&) {
  return static_cast<int>(STATUS_CONTROL_C_EXIT);
}

// Windows does not say which of its control events it was.
std::string stopCause(const StopFlag&) {
  return "Ctrl-C or a closed window";
}

}  // namespace ratiomon
