#include "platform/posix/posix_console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/posix/in_terminal_background.h"
#include "platform/posix/write_all.h"

namespace ratiomon {

bool PosixConsole::interactive() {
  // A job in the background cannot wait for a key: flushing or reading the terminal would stop
  // it until someone brings it to the foreground.
  return ::isatty(inputFd_) == 1 && ::isatty(outputFd_) == 1 && !inTerminalBackground(inputFd_);
}

void PosixConsole::write(std::string_view text) {
  // The report is the last thing the program says; a write that fails has nowhere to go.
  static_cast<void>(writeAll(outputFd_, text, stop_));
}

void PosixConsole::waitForKey() {
  // The pause lets a key that was being held when the failure came be released, so that the
  // key that ends the report is one pressed after it was shown.
  timespec pause{0, 500'000'000};
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR && !stop_.raised()) {
  }
  termios inForce;
  if (::tcgetattr(inputFd_, &inForce) != 0) {
    return;
  }
  ::tcflush(inputFd_, TCIFLUSH);
  termios oneKey = inForce;
  oneKey.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  oneKey.c_cc[VMIN] = 1;
  oneKey.c_cc[VTIME] = 0;
  ::tcsetattr(inputFd_, TCSANOW, &oneKey);
  // Standard input may have been left non-blocking (it shares its open file description with
  // standard output, which some starts hand over that way): then the read finds nothing yet and
  // says so at once, and the wait goes on in poll(), as the keyboard's does.
  for (;;) {
    char byte;
    if (::read(inputFd_, &byte, 1) >= 0 || stop_.raised()) {
      break;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      break;
    }
    pollfd input{inputFd_, POLLIN, 0};
    if (::poll(&input, 1, -1) < 0 && errno != EINTR) {
      break;
    }
  }
  // The rest of a key's sequence would otherwise reach the shell.
  ::tcflush(inputFd_, TCIFLUSH);
  ::tcsetattr(inputFd_, TCSANOW, &inForce);
}

}  // namespace ratiomon
