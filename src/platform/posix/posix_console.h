#pragma once

#include "platform/contracts/console.h"
#include "platform/contracts/stop_flag.h"

namespace ratiomon {

// Standard input and output of the process as the console. A stop ends the wait for a key.
class PosixConsole final : public Console {
 public:
  explicit PosixConsole(const StopFlag& stop) : stop_(stop) {}
  // The given descriptors instead of standard input and output, for tests.
  PosixConsole(int inputFd, int outputFd, const StopFlag& stop)
      : inputFd_(inputFd), outputFd_(outputFd), stop_(stop) {}

  bool interactive() override;
  void write(std::string_view text) override;
  void waitForKey() override;

 private:
  int inputFd_ = 0;
  int outputFd_ = 1;
  const StopFlag& stop_;
};

}  // namespace ratiomon
