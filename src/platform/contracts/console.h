#pragma once

#include <string_view>

namespace ratiomon {

// The process's standard input and output as a console, for the report of a failure that no
// trap caught.
class Console {
 public:
  virtual ~Console() = default;

  // True when both standard input and standard output are the operator's terminal.
  virtual bool interactive() = 0;

  // Writes text to standard output as it is; "\n" ends a line.
  virtual void write(std::string_view text) = 0;

  // Pauses briefly, discards keys typed ahead, then waits for one key press without echo.
  virtual void waitForKey() = 0;
};

}  // namespace ratiomon
