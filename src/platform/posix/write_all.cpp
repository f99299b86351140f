#include "platform/posix/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace ratiomon {

PosixWriteOutcome writeAll(int fd, std::string_view bytes, const StopFlag& stop) {
  PosixWriteOutcome outcome;
  while (outcome.sent < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + outcome.sent, bytes.size() - outcome.sent);
    if (written > 0) {
      outcome.sent += static_cast<std::size_t>(written);
      continue;
    }
    if (written == 0) {
      outcome.error = ENOSPC;
      return outcome;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, -1) >= 0) {
        continue;
      }
    }
    // An interrupted write or wait is taken up again, unless a stop was asked for: a reader
    // that stopped reading must not hold a stopping program forever.
    if (errno == EINTR && !stop.raised()) {
      continue;
    }
    outcome.error = errno;
    return outcome;
  }
  return outcome;
}

}  // namespace ratiomon
