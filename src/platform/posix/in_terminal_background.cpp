/*
 * Compares the terminal's foreground process group with the caller's own; a failed query gives
 * false.
 */
#include "platform/posix/in_terminal_background.h"

#include <unistd.h>

namespace ratiomon {

bool inTerminalBackground(int fd) {
  const pid_t foreground = ::tcgetpgrp(fd);
  return foreground >= 0 && foreground != ::getpgrp();
}

}  // namespace ratiomon
