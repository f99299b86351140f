#include "platform/posix/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace ratiomon {

WriteOutcome writeAll(int fd, std::string_view bytes) {
  WriteOutcome outcome;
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
    if (errno == EINTR) {
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) {
        outcome.error = errno;
        return outcome;
      }
      continue;
    }
    outcome.error = errno;
    return outcome;
  }
  return outcome;
}

}  // namespace ratiomon
