#include "platform/posix/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/terminal_events.h"

namespace ratiomon {

namespace {

// How long the rest of a sequence may take after its ESC. Terminals send a sequence in one
// write, but over a network it can be split across packets; a person cannot type a second key
// this fast after Escape.
constexpr int kSequenceWaitMs = 50;

}  // namespace

TerminalKeyboard::TerminalKeyboard(int fd, bool inputSignals)
    : fd_(fd), inputSignals_(inputSignals) {}

std::string TerminalKeyboard::readKey() {
  std::string key = decoder_.takeKey();
  if (key.empty() && !decoder_.waiting() && mayHaveInput() && readAvailable(0)) {
    key = decoder_.takeKey();
  }
  while (key.empty() && decoder_.waiting()) {
    if (readAvailable(kSequenceWaitMs)) {
      key = decoder_.takeKey();
    } else {
      key = decoder_.takeKey(KeyDecoder::Input::complete);
    }
  }
  return key;
}

bool TerminalKeyboard::mayHaveInput() {
  // The signal's news is taken before the terminal is asked: bytes that arrive after asking
  // raise it again for the next read.
  const bool signalled = inputSignals_ && TerminalEvents::takeInput();
  return !inputSignals_ || readMore_ || signalled;
}

bool TerminalKeyboard::readAvailable(int timeoutMs) {
  readMore_ = false;
  // poll() first, so that the read never blocks whatever VMIN and O_NONBLOCK say.
  pollfd input{fd_, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&input, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0 || (input.revents & POLLIN) == 0) {
    return false;
  }
  char bytes[256];
  ssize_t count;
  do {
    count = ::read(fd_, bytes, sizeof bytes);
  } while (count < 0 && errno == EINTR);
  if (count <= 0) {
    return false;
  }
  decoder_.feed({bytes, static_cast<std::size_t>(count)});
  readMore_ = true;
  return true;
}

}  // namespace ratiomon
