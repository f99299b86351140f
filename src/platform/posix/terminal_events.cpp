#include "platform/posix/terminal_events.h"

#include <atomic>
#include <csignal>

namespace ratiomon {

namespace {
volatile std::sig_atomic_t repaintFlag = 0;
// SIGIO goes to the process, so in a program with threads (the tests) any thread may take it;
// an atomic exchange also loses no signal between reading the flag and clearing it.
std::atomic<bool> inputFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
}  // namespace

void TerminalEvents::requestRepaint() {
  repaintFlag = 1;
}

bool TerminalEvents::takeRepaint() {
  const bool wanted = repaintFlag != 0;
  repaintFlag = 0;
  return wanted;
}

void TerminalEvents::inputArrived() {
  inputFlag = true;
}

bool TerminalEvents::takeInput() {
  return inputFlag.exchange(false);
}

}  // namespace ratiomon
