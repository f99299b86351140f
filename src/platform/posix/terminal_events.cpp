#include "platform/posix/terminal_events.h"

#include <atomic>
#include <csignal>

namespace ratiomon {

namespace {
// The flags a take() clears are atomic ints taken with one exchange: a signal that comes
// between reading a flag and clearing it would otherwise be erased. SIGIO goes to the process,
// so in a program with threads (the tests) any thread may take it, which is why blocking the
// signals around the take would not do either. ARMv5 (Debian's armel) has no exchange
// instruction of its own, and there GCC calls libgcc's helper, which runs the Linux kernel's
// compare-and-swap for user space. That is lock-free, but GCC rates bool and int atomics alike
// only "sometimes lock-free" there (ATOMIC_BOOL_LOCK_FREE and ATOMIC_INT_LOCK_FREE are both
// 1), so is_always_lock_free is false and the check asks no more than "not never".
using SignalFlag = std::atomic<int>;
static_assert(ATOMIC_INT_LOCK_FREE != 0, "raised from a signal handler");
SignalFlag repaintFlag{0};
SignalFlag inputFlag{0};
}  // namespace

void TerminalEvents::requestRepaint() {
  repaintFlag = 1;
}

bool TerminalEvents::takeRepaint() {
  return repaintFlag.exchange(0) != 0;
}

void TerminalEvents::inputArrived() {
  inputFlag = 1;
}

bool TerminalEvents::takeInput() {
  return inputFlag.exchange(0) != 0;
}

bool TerminalEvents::inputPending() {
  return inputFlag.load() != 0;
}

}  // namespace ratiomon
