#pragma once

#include "platform/common/stop_flag.h"
#include "platform/contracts/keyboard.h"

namespace ratiomon {

// The keyboard when standard input is a file or a pipe: each read takes the next byte, waiting
// for it. Once the input is exhausted, every read yields no key. A stop ends the wait with no
// key.
class StreamKeyboard final : public Keyboard {
 public:
  StreamKeyboard(int fd, const StopFlag& stop) : fd_(fd), stop_(stop) {}
  std::string readKey() override;

 private:
  int fd_;
  const StopFlag& stop_;
  bool exhausted_ = false;
};

}  // namespace ratiomon
