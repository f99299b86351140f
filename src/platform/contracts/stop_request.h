#pragma once

namespace ratiomon {

// Tells the walk that the operator or the system asked it to stop: on POSIX systems SIGINT,
// SIGTERM or SIGHUP; on Windows Ctrl-C, Ctrl-Break, the console window closed, logoff or
// shutdown. The run then finishes after the record in progress, as it does on Escape. The
// system's own is StopFlag; tests hand in their own.
class StopRequest {
 public:
  virtual ~StopRequest() = default;
  virtual bool requested() = 0;
};

}  // namespace ratiomon
