#pragma once

#include <windows.h>

#include <deque>
#include <string>

#include "platform/contracts/keyboard.h"

namespace ratiomon {

// The keyboard when standard input is the console: key events become PC key texts
// (ConsoleKeyMap), a key event with a repeat count above one (a key held down) is that many
// keys, and every other kind of input record (mouse, focus, menu, buffer size) is no key.
// Records read but not yet taken stay queued, so keys typed ahead come out one per read, in
// the order typed. Never waits: each read first waits on the input handle with a zero
// timeout, which is also what makes some consoles (wine's) take in keys pending on their
// terminal, and reads only the records the console says are there.
class ConsoleKeyboard final : public Keyboard {
 public:
  explicit ConsoleKeyboard(HANDLE input) : input_(input) {}
  std::string readKey() override;

 private:
  void readAvailable();

  HANDLE input_;
  std::deque<std::string> keys_;
};

}  // namespace ratiomon
