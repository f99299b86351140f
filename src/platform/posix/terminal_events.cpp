#include "platform/posix/terminal_events.h"

#include <csignal>

namespace ratiomon {

namespace {
volatile std::sig_atomic_t repaintFlag = 0;
volatile std::sig_atomic_t stopFlag = 0;
}  // namespace

void TerminalEvents::requestRepaint() {
  repaintFlag = 1;
}

bool TerminalEvents::takeRepaint() {
  const bool wanted = repaintFlag != 0;
  repaintFlag = 0;
  return wanted;
}

void TerminalEvents::requestStop() {
  stopFlag = 1;
}

bool TerminalEvents::stopRequested() {
  return stopFlag != 0;
}

}  // namespace ratiomon
