#include "platform/posix/guard_standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ratiomon {

void guardStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    int standIn = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (standIn < 0) {
      standIn = ::open("/", O_RDONLY | O_DIRECTORY);
    }
    // An open takes the lowest free number, which is fd once the ones below it are open; should
    // one below have stayed closed, the stand-in is moved to where it belongs.
    if (standIn >= 0 && standIn != fd) {
      ::dup2(standIn, fd);
      ::close(standIn);
    }
  }
}

}  // namespace ratiomon
