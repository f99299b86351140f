#pragma once

#include <atomic>

#include "platform/contracts/stop_request.h"

namespace ratiomon {

// The process's one stop request. The system raises it: on POSIX systems the handler of
// SIGINT, SIGTERM and SIGHUP (TerminalSession), on Windows the console's control handler for
// Ctrl-C, Ctrl-Break, a closed console window, logoff and shutdown (ConsoleSession), which runs
// on a thread of its own. The walk reads it, and so does every wait of the platform layer that
// a stop must end: reads of the file system, the keyboards, the console's wait for a key.
// SystemPlatform owns it and hands it to each of them; nothing reads it behind their backs.
// Lock-free, so raising it is safe in a signal handler and on another thread. The check asks
// only that an int atomic is not "never lock-free": on ARMv5 (Debian's armel) GCC reaches the
// Linux kernel's user-space compare-and-swap through libgcc, which is lock-free, but the
// compiler rates it, for bool and int atomics alike, only "sometimes lock-free"
// (ATOMIC_INT_LOCK_FREE and ATOMIC_BOOL_LOCK_FREE are both 1 there, 2 on the other hosts).
//
// It keeps what raised it first, so that the process can end by that same stop once the run
// is over (endByStop): on POSIX systems the signal's number; elsewhere kUnnamed. The contracts
// that raise it and hand it on (OperatorSession, SystemPlatform, endByStop) take it by name,
// so it is a value type of theirs and sits beside them.
class StopFlag final : public StopRequest {
 public:
  static constexpr int kUnnamed = -1;

  // `cause`, not 0: the first raise is the one kept.
  void raise(int cause = kUnnamed) noexcept {
    int none = 0;
    raised_.compare_exchange_strong(none, cause);
  }
  bool raised() const noexcept { return raised_.load() != 0; }
  // What raised it first; 0 while it is not raised.
  int cause() const noexcept { return raised_.load(); }
  bool requested() override { return raised(); }

 private:
  static_assert(ATOMIC_INT_LOCK_FREE != 0, "raised from a signal handler");
  std::atomic<int> raised_{0};
};

}  // namespace ratiomon
