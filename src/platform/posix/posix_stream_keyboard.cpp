#include "platform/posix/posix_stream_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace ratiomon {

std::string PosixStreamKeyboard::readKey() {
  while (!exhausted_) {
    char byte;
    const ssize_t count = ::read(fd_, &byte, 1);
    if (count == 1) {
      return std::string(1, byte);
    }
    if (count < 0 && errno == EINTR) {
      // SIGINT and friends interrupt the wait so that the walk can stop; other signals do not.
      if (stop_.raised()) {
        return {};
      }
      continue;
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone left standard input non-blocking; wait for the byte all the same.
      pollfd input{fd_, POLLIN, 0};
      if (::poll(&input, 1, -1) < 0 && errno == EINTR && stop_.raised()) {
        return {};
      }
      continue;
    }
    // End of input, or an input that cannot be read: no more keys will come.
    exhausted_ = true;
  }
  return {};
}

}  // namespace ratiomon
