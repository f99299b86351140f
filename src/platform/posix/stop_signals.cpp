#include "platform/contracts/stop_signals.h"

#include <csignal>
#include <string>

namespace ratiomon {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The signal that raised `stop`, or else one that came since the session put the mask of the
// start back and waits, pending; 0 when there is none.
int stoppedSignal(const StopFlag& stop) {
  if (stop.cause() > 0) {
    return stop.cause();
  }
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  for (const int candidate : kStopSignals) {
    if (sigismember(&pending, candidate) == 1) {
      return candidate;
    }
  }
  return 0;
}

}  // namespace

void holdStopSignals() {
  sigset_t stops;
  sigemptyset(&stops);
  for (const int number : kStopSignals) {
    sigaddset(&stops, number);
  }
  ::sigprocmask(SIG_BLOCK, &stops, nullptr);
}

void endByStop(const StopFlag& stop) {
  const int number = stoppedSignal(stop);
  if (number == 0) {
    return;
  }
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  ::sigaction(number, &defaultAction, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::sigprocmask(SIG_BLOCK, &only, nullptr);
  ::raise(number);  // pending while blocked; unblocking delivers it, and it ends the process
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

int stoppedExitStatus(const StopFlag& stop) {
  return 128 + stoppedSignal(stop);
}

std::string stopCause(const StopFlag& stop) {
  return "signal " + std::to_string(stoppedSignal(stop));
}

}  // namespace ratiomon
