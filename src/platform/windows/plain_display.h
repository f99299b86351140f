#pragma once

#include <windows.h>

#include "platform/display.h"

namespace ratiomon {

// The display when standard output is not the console (Task Scheduler, output to a file or a
// pipe): nothing is written during the run and no control sequence ever; at release the final
// screen is written once as 25 lines of text, glyphs as UTF-8 as on Linux, trailing blanks
// trimmed, CR LF line ends. A missing standard output is never written.
class PlainDisplay final : public Display {
 public:
  explicit PlainDisplay(HANDLE output) : output_(output) {}

  void update(const ScreenFrame&) override {}
  bool wantsFrame() override { return false; }
  void flush(const ScreenFrame&) override {}
  void release(const ScreenFrame& frame) override;

 private:
  HANDLE output_;
  bool released_ = false;
};

}  // namespace ratiomon
