#pragma once

#include "platform/console.h"

namespace ratiomon {

// Standard input and output of the process as the console.
class PosixConsole final : public Console {
 public:
  PosixConsole() = default;
  // The given descriptors instead of standard input and output, for tests.
  PosixConsole(int inputFd, int outputFd) : inputFd_(inputFd), outputFd_(outputFd) {}

  bool interactive() override;
  void write(std::string_view text) override;
  void waitForKey() override;

 private:
  int inputFd_ = 0;
  int outputFd_ = 1;
};

}  // namespace ratiomon
