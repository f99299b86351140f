#pragma once

#include "platform/keyboard.h"

namespace ratiomon {

// The keyboard when standard input is a file or a pipe: each read takes the next byte, waiting
// for it. Once the input is exhausted, every read yields no key.
class StreamKeyboard final : public Keyboard {
 public:
  explicit StreamKeyboard(int fd) : fd_(fd) {}
  std::string readKey() override;

 private:
  int fd_;
  bool exhausted_ = false;
};

}  // namespace ratiomon
