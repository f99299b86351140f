#include "platform/contracts/stop_signals.h"

#include <csignal>

namespace ratiomon {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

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
  int number = stop.cause() > 0 ? stop.cause() : 0;
  if (number == 0) {
    // The session has put the mask of the start back, so a stop since then waits, pending.
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    for (const int candidate : kStopSignals) {
      if (number == 0 && sigismember(&pending, candidate) == 1) {
        number = candidate;
      }
    }
  }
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

}  // namespace ratiomon
