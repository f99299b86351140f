#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/posix/terminal_events.h"

namespace ratiomon::testing {

PseudoTerminal::PseudoTerminal() {
  if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  // A program started on the terminal must not hold the other side open as well, or closing it
  // would never hang the terminal up.
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal() {
  ::close(slave_);
  hangUp();
}

void PseudoTerminal::hangUp() {
  if (master_ >= 0) {
    ::close(master_);
    master_ = -1;
  }
}

void PseudoTerminal::type(std::string_view bytes) {
  if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("typing into the pseudo-terminal failed");
  }
}

bool PseudoTerminal::waitForInput() {
  pollfd input{slave_, POLLIN, 0};
  return ::poll(&input, 1, 5000) == 1 && (input.revents & POLLIN) != 0;
}

bool PseudoTerminal::waitForInputSignal() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!TerminalEvents::inputPending()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

termios PseudoTerminal::modes() const {
  termios modes{};
  if (::tcgetattr(slave_, &modes) != 0) {
    throw std::runtime_error("tcgetattr on the pseudo-terminal failed");
  }
  return modes;
}

void PseudoTerminal::makeNonCanonical() {
  termios modes = this->modes();
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  ::tcsetattr(slave_, TCSANOW, &modes);
}

std::string PseudoTerminal::output(int waitMs) {
  std::string text;
  pollfd output{master_, POLLIN, 0};
  while (::poll(&output, 1, waitMs) == 1 && (output.revents & POLLIN) != 0) {
    char bytes[256];
    const ssize_t count = ::read(master_, bytes, sizeof bytes);
    if (count <= 0) {
      break;
    }
    text.append(bytes, static_cast<std::size_t>(count));
  }
  return text;
}

std::string PseudoTerminal::outputUntil(std::string_view ending) {
  std::string text;
  pollfd output{master_, POLLIN, 0};
  while (!text.ends_with(ending) && ::poll(&output, 1, 10000) == 1 &&
         (output.revents & POLLIN) != 0) {
    char bytes[4096];
    const ssize_t count = ::read(master_, bytes, sizeof bytes);
    if (count <= 0) {
      break;
    }
    text.append(bytes, static_cast<std::size_t>(count));
  }
  return text;
}

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace ratiomon::testing
