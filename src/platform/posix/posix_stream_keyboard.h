#pragma once

#include "platform/contracts/keyboard.h"
#include "platform/contracts/stop_flag.h"

namespace ratiomon {

// The keyboard when standard input is a file or a pipe: each read takes the next byte, waiting
// for it. Once the input is exhausted, every read yields no key. A stop ends the wait with no
// key.
class PosixStreamKeyboard final : public Keyboard {
 public:
  PosixStreamKeyboard(int fd, const StopFlag& stop) : fd_(fd), stop_(stop) {}
  std::string readKey() override;

 private:
  int fd_;
  const StopFlag& stop_;
  bool exhausted_ = false;
};

}  // namespace ratiomon
