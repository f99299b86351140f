#pragma once

#include <windows.h>

#include "platform/contracts/keyboard.h"
#include "platform/contracts/stop_flag.h"
#include "platform/windows/redirected_read.h"

namespace ratiomon {

// The keyboard when standard input is a file, a pipe or the NUL device: each read takes the
// next byte, waiting for it. Once the input is exhausted (its end, a broken pipe, a refused
// read, or no standard input at all), every read yields no key. A stop ends the wait with no
// key: the read is marked in `read` while it waits, so that the console's control handler
// cancels it (ConsoleSession), and it is not begun once the stop is raised.
class WindowsStreamKeyboard final : public Keyboard {
 public:
  WindowsStreamKeyboard(HANDLE input, const StopFlag& stop, RedirectedRead& read)
      : input_(input), stop_(stop), read_(read) {}
  std::string readKey() override;

 private:
  HANDLE input_;
  const StopFlag& stop_;
  RedirectedRead& read_;
  bool exhausted_ = false;
};

}  // namespace ratiomon
