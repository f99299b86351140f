#pragma once

#include "platform/display.h"

namespace ratiomon {

// The display when standard output is not a terminal (a scheduled run, output to a file or a
// pipe): nothing is written during the run and no escape sequence ever; at release the final
// screen is written once as 25 lines of text, glyphs as UTF-8, trailing blanks trimmed, LF
// line ends, so a cron mail shows the final counts or the trap message.
class PlainDisplay final : public Display {
 public:
  explicit PlainDisplay(int fd) : fd_(fd) {}

  void update(const ScreenFrame&) override {}
  bool wantsFrame() override { return false; }
  void flush(const ScreenFrame&) override {}
  void release(const ScreenFrame& frame) override;

 private:
  int fd_;
  bool released_ = false;
};

}  // namespace ratiomon
