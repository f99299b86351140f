#pragma once

#include "platform/clock.h"
#include "platform/display.h"

namespace ratiomon {

// The display on a terminal that speaks ECMA-48 / xterm sequences. Sends only the cells that
// changed since the last frame, at most about 30 frames a second and always the final one;
// every byte is shown as its code page 437 glyph in UTF-8, so no record byte reaches the
// terminal as itself. Writing never fails the run.
class TerminalDisplay final : public Display {
 public:
  TerminalDisplay(int fd, Clock& clock);
  ~TerminalDisplay() override;

  void update(const ScreenFrame& frame) override;
  void flush(const ScreenFrame& frame) override;
  void release(const ScreenFrame& frame) override;

 private:
  int fd_;
  Clock& clock_;
};

}  // namespace ratiomon
