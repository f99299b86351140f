#include "platform/contracts/stop_signals.h"

#include <csignal>

namespace ratiomon {

void holdStopSignals() {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGHUP);
  ::sigprocmask(SIG_BLOCK, &stops, nullptr);
}

}  // namespace ratiomon
