#pragma once

#include <windows.h>

#include "platform/keyboard.h"

namespace ratiomon {

// The keyboard when standard input is a file, a pipe or the NUL device: each read takes the
// next byte, waiting for it. Once the input is exhausted (its end, a broken pipe, a refused
// read, or no standard input at all), every read yields no key. A stop request (Ctrl-C) ends
// the wait with no key.
class StreamKeyboard final : public Keyboard {
 public:
  explicit StreamKeyboard(HANDLE input) : input_(input) {}
  std::string readKey() override;

 private:
  HANDLE input_;
  bool exhausted_ = false;
};

}  // namespace ratiomon
