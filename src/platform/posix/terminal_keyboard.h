#pragma once

#include "platform/key_decoder.h"
#include "platform/keyboard.h"

namespace ratiomon {

// The keyboard when standard input is a terminal: never waits, except briefly after an ESC
// byte to tell a bare Escape from the start of a sequence; sequences become extended keys
// with the PC second codes (see KeyDecoder). Bytes read but not yet taken stay buffered, so
// keys typed ahead come out one per read, in the order typed. Works whatever the terminal's
// mode, but keys reach it at once only in non-canonical mode (see TerminalSession).
class TerminalKeyboard final : public Keyboard {
 public:
  explicit TerminalKeyboard(int fd);
  std::string readKey() override;

 private:
  // Reads what the terminal has, after waiting up to timeoutMs for something to arrive.
  // Returns false when nothing came.
  bool readAvailable(int timeoutMs);

  int fd_;
  KeyDecoder decoder_;
};

}  // namespace ratiomon
