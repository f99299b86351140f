#pragma once

#include <memory>

#include "platform/contracts/stop_flag.h"

namespace ratiomon {

// The stops of a program that has no operator at the keyboard (the nightly): while it lives,
// what asks a run to stop raises `stop` (SystemPlatform's) instead of ending the process, and
// the terminal or console is left as it is. On POSIX systems SIGTERM, SIGINT and SIGHUP, with
// SIGPIPE and SIGXFSZ ignored so that a failed write comes back as an error; on Windows
// Ctrl-C and Ctrl-Break, and a closed console window, logoff or shutdown, which it holds until
// it ends, within the seconds Windows allows. One per process, and never beside an
// OperatorSession; each platform has its own implementation.
class StopSession {
 public:
  explicit StopSession(StopFlag& stop);
  ~StopSession();
  StopSession(const StopSession&) = delete;
  StopSession& operator=(const StopSession&) = delete;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace ratiomon
