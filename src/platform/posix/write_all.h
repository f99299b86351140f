#pragma once

#include <cstddef>
#include <string_view>

#include "platform/contracts/stop_flag.h"

namespace ratiomon {

// How a writeAll to a descriptor ended: how many bytes went out, and the error number that
// stopped it (0 when every byte went out; ENOSPC for a descriptor that took nothing without
// saying why). Windows has its own, WindowsWriteOutcome, as its errors are of another type.
struct PosixWriteOutcome {
  std::size_t sent = 0;
  int error = 0;
  bool complete() const { return error == 0; }
};

// Writes all the bytes to a file descriptor, going on after partial writes and interrupted
// calls and waiting when the descriptor is non-blocking and full (standard output may share
// its flags with a terminal's standard input, or be left non-blocking by whoever started us).
// Once `stop` is raised, an interrupted write or wait ends it with
// EINTR instead: the stop signal, or the alarm that follows a stop (TerminalSession), cuts off
// a write that would otherwise wait for a reader that never reads. Stops at any other error
// (EPIPE, EIO, ENOSPC, a hang-up). Never throws. It leaves SIGPIPE to the process's setting:
// a write to a pipe whose reader is gone raises it, so where it keeps its default action the
// process ends by the signal (`ratiomon-preview | head -c 100` exits with 141 in the shell, as
// any Unix filter does), and where the terminal session ignores it, as during a run, the write
// ends with EPIPE. Every writer of the program uses it but the signal handlers, which have a
// loop of their own that is safe there.
PosixWriteOutcome writeAll(int fd, std::string_view bytes, const StopFlag& stop);

}  // namespace ratiomon
