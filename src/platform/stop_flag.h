#pragma once

#include <atomic>

#include "platform/stop_request.h"

namespace ratiomon {

// The process's one stop request. The system raises it: on POSIX systems the handler of
// SIGINT, SIGTERM and SIGHUP (TerminalSession), on Windows the console's control handler for
// Ctrl-C, Ctrl-Break, a closed console window, logoff and shutdown (ConsoleSession), which runs
// on a thread of its own. The walk reads it, and so does every wait of the platform layer that
// a stop must end: reads of the file system, the keyboards, the console's wait for a key.
// SystemPlatform owns it and hands it to each of them; nothing reads it behind their backs.
// Lock-free, so raising it is safe in a signal handler and on another thread.
class StopFlag final : public StopRequest {
 public:
  void raise() noexcept { raised_.store(true); }
  bool raised() const noexcept { return raised_.load(); }
  bool requested() override { return raised(); }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free, "raised from a signal handler");
  std::atomic<bool> raised_{false};
};

}  // namespace ratiomon
