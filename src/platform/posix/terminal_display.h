#pragma once

#include <cstdint>
#include <string>

#include "platform/codecs/glyph_form.h"
#include "platform/codecs/terminal_size.h"
#include "platform/common/paced_display.h"
#include "platform/contracts/clock.h"
#include "platform/contracts/screen_frame.h"
#include "platform/contracts/stop_flag.h"

namespace ratiomon {

// The display on a terminal that speaks ECMA-48 / xterm sequences. Sends only the cells that
// changed since the last frame, at most about 30 frames a second and always the final one;
// every byte is shown as its code page 437 glyph in the glyph form of the terminal's locale,
// so no record byte reaches the terminal as itself. The size comes from TIOCGWINSZ at the first
// frame and again whenever TerminalEvents asks for a repaint. Writing never fails the run: after a
// write error the display stops writing for good. Does not own the descriptor.
class TerminalDisplay final : public PacedDisplay {
 public:
  // A stop cuts off a write that waits for a terminal that no longer reads.
  TerminalDisplay(int fd, Clock& clock, const StopFlag& stop, GlyphForm form = GlyphForm::utf8);
  // Hands the terminal back, with the last frame given, if release() was never called (an
  // exception left the run).
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  std::optional<Window> clippedWindow() const override;

 private:
  void send(const ScreenFrame* previous, const ScreenFrame& frame, bool handBack) override;
  TerminalSize currentSize() const;

  int fd_;
  GlyphForm form_;
  const StopFlag& stop_;
  TerminalSize size_;
  std::string buffer_;
};

}  // namespace ratiomon
