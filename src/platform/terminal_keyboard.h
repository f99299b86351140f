#pragma once

#include "platform/keyboard.h"

namespace ratiomon {

// The keyboard when standard input is a terminal: never waits, except briefly after an ESC
// byte to tell a bare Escape from the start of a sequence; sequences become extended keys
// with the PC second codes.
class TerminalKeyboard final : public Keyboard {
 public:
  explicit TerminalKeyboard(int fd);
  std::string readKey() override;

 private:
  int fd_;
};

}  // namespace ratiomon
