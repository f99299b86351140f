#pragma once

#include "platform/display.h"
#include "platform/glyph_form.h"

namespace ratiomon {

// The display when standard output is not a terminal (a scheduled run, output to a file or a
// pipe) or is a "dumb" one: nothing is written during the run and no escape sequence ever; at
// release the final screen is written once as 25 lines of text, glyphs in `form` (UTF-8 unless
// a dumb terminal's locale says otherwise), trailing blanks trimmed, LF line ends, so a cron
// mail shows the final counts or the trap message.
class PlainDisplay final : public Display {
 public:
  explicit PlainDisplay(int fd, GlyphForm form = GlyphForm::utf8) : fd_(fd), form_(form) {}

  void update(const ScreenFrame&) override {}
  bool wantsFrame() override { return false; }
  void flush(const ScreenFrame&) override {}
  void release(const ScreenFrame& frame) override;

 private:
  int fd_;
  GlyphForm form_;
  bool released_ = false;
};

}  // namespace ratiomon
