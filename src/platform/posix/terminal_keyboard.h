#pragma once

#include "platform/codecs/key_decoder.h"
#include "platform/contracts/keyboard.h"

namespace ratiomon {

// The keyboard when standard input is a terminal: never waits, except briefly after an ESC
// byte to tell a bare Escape from the start of a sequence; sequences become extended keys
// with the PC second codes (see KeyDecoder). Bytes read but not yet taken stay buffered, so
// keys typed ahead come out one per read, in the order typed. Works whatever the terminal's
// mode, but keys reach it at once only in non-canonical mode (see TerminalSession).
//
// The walk reads a key after every record, and asking the terminal costs a system call. When
// the terminal signals arriving input (TerminalSession::inputSignals), the keyboard asks it
// only at the first read, after a signal, and while the bytes it last read may have had more
// behind them; otherwise it asks at every read.
class TerminalKeyboard final : public Keyboard {
 public:
  explicit TerminalKeyboard(int fd, bool inputSignals = false);
  std::string readKey() override;

 private:
  // Reads what the terminal has, after waiting up to timeoutMs for something to arrive.
  // Returns false when nothing came.
  bool readAvailable(int timeoutMs);
  // Whether bytes may be waiting that have not been read.
  bool mayHaveInput();

  int fd_;
  bool inputSignals_;
  // The last time the terminal was asked it had bytes, and more may be behind them (typed
  // ahead beyond one read's worth) whose signal came before that read: the next read asks
  // again. Keys typed before the first read were never signalled, so it starts set.
  bool readMore_ = true;
  KeyDecoder decoder_;
};

}  // namespace ratiomon
