#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/codecs/glyph_form.h"
#include "platform/contracts/display.h"

namespace ratiomon {

// The display when standard output is no terminal or console (a scheduled run, output to a file
// or a pipe) or is a "dumb" terminal: nothing is written during the run and no escape sequence
// ever; at release the final screen is written once as 25 lines of text (ScreenText: glyphs in
// `form`, UTF-8 unless a dumb terminal's locale says otherwise, trailing blanks trimmed), each
// ended by the system's line end, so a scheduled run's mail or output
// file shows the final counts or the trap message. What writes the text is the system's
// best-effort write to standard output: a report nobody can receive is no reason to fail.
class PlainDisplay final : public Display {
 public:
  using Write = std::function<void(std::string_view)>;

  PlainDisplay(std::string_view lineEnd, Write write, GlyphForm form = GlyphForm::utf8)
      : lineEnd_(lineEnd), write_(std::move(write)), form_(form) {}

  void update(const ScreenFrame&) override {}
  bool wantsFrame() override { return false; }
  void flush(const ScreenFrame&) override {}
  void release(const ScreenFrame& frame) override;

 private:
  std::string lineEnd_;
  Write write_;
  GlyphForm form_;
  bool released_ = false;
};

}  // namespace ratiomon
