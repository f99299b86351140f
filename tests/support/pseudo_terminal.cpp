/*
 * Opens a pseudo-terminal pair and plays both of its ends for terminal tests. Bytes typed on the
 * master become input of the slave, and what is written to the slave is read back from the master.
 * The object keeps the slave open for its whole life, so a program that exits does not by itself
 * hang the terminal up; hangUp() does that by closing the master. Waits stretch with slowdown().
 */
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/posix/terminal_events.h"
#include "support/time_allowed.h"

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

// A test may call this and the destructor calls it again: the -1 makes the second call do nothing,
// instead of closing a number that another file may have been given since. Typing after it throws,
// as the write fails.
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
  // Polling only looks, so the input is still there for the program to read. In canonical mode the
  // terminal counts as readable only once a whole line was typed.
  pollfd input{slave_, POLLIN, 0};
  return ::poll(&input, 1, 5000 * slowdown()) == 1 && (input.revents & POLLIN) != 0;
}

bool PseudoTerminal::waitForInputSignal() {
  const auto deadline = deadlineAfter(5);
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

std::string PseudoTerminal::outputUntil(std::string_view ending) {
  std::string text;
  pollfd output{master_, POLLIN, 0};
  // The limit starts anew with each piece that arrives. The ending is compared only with the last
  // bytes read so far, so it must be the last thing written: for "ok", a read that brings "ok\n"
  // does not stop the loop.
  while (!text.ends_with(ending) && ::poll(&output, 1, 10000 * slowdown()) == 1 &&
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

std::string PseudoTerminal::written() {
  return writtenSoFar(master_, slave_);
}

std::string writtenSoFar(int master, int slave) {
  static constexpr std::string_view kMark = "\x01written so far\x01";
  // A terminal full of the writers' bytes takes the mark only as they are read: it goes in a
  // byte whenever there is room, which a blocking write of one byte never waits for.
  std::size_t markSent = 0;
  std::string text;
  const auto giveUp = deadlineAfter(30);
  while (!text.ends_with(kMark)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        giveUp - std::chrono::steady_clock::now());
    // With the mark fully sent the slave is polled for nothing: it would stay writable and make
    // every poll return at once, turning the wait into a busy loop.
    pollfd ends[2] = {{master, POLLIN, 0},
                      {slave, static_cast<short>(markSent < kMark.size() ? POLLOUT : 0), 0}};
    if (left.count() <= 0 || ::poll(ends, 2, static_cast<int>(left.count())) <= 0) {
      throw std::runtime_error("the mark written to the terminal did not come through: " +
                               std::to_string(text.size()) + " bytes came before it");
    }
    if ((ends[1].revents & POLLOUT) != 0 && ::write(slave, &kMark[markSent], 1) == 1) {
      ++markSent;
    }
    // Waiting bytes are read before a hang-up is considered, as both can be reported together.
    if ((ends[0].revents & POLLIN) != 0) {
      char bytes[4096];
      const ssize_t count = ::read(master, bytes, sizeof bytes);
      if (count > 0) {
        text.append(bytes, static_cast<std::size_t>(count));
      }
    } else if ((ends[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ||
               (ends[1].revents & (POLLERR | POLLNVAL)) != 0) {
      throw std::runtime_error("the terminal closed before the mark written to it came through");
    }
  }
  // The mark is 16 bytes long: 19 bytes read leave the 3 written before it.
  text.resize(text.size() - kMark.size());
  return text;
}

// Compares field by field, since padding in the structure could differ between equal modes.
bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace ratiomon::testing
