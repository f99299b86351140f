#pragma once

#include "platform/console.h"

namespace ratiomon {

// Standard input and output of the process as the console.
class PosixConsole final : public Console {
 public:
  bool interactive() override;
  void write(std::string_view text) override;
  void waitForKey() override;
};

}  // namespace ratiomon
