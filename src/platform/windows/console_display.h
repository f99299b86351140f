#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/common/paced_display.h"
#include "platform/contracts/clock.h"
#include "platform/contracts/screen_frame.h"

namespace ratiomon {

// The display on a Windows console: the console's own character cells, written with
// WriteConsoleOutputW. A cell's attribute is the PC colour pair as it stands (foreground in
// the low four bits, background above it), which is what the console's attributes are; every
// byte is shown as its code page 437 glyph in UTF-16, so no record byte acts on the console.
//
// The 80x25 screen sits at the top left of the console's visible window; a smaller window
// shows the part that fits. Only the cells that changed since the last frame are written, at
// most about 30 frames a second and always the final one; when the window has moved or
// changed size since the last frame, every visible cell is written again. The cursor is
// hidden from the first frame on; release() shows it again and leaves it at the start of the
// first row below the last row that shows anything, so the prompt comes below what the run
// left. Writing never fails the run: after a refused write the display stops writing for good.
// Does not own the handle.
class ConsoleDisplay final : public PacedDisplay {
 public:
  // `cursor` is the cursor as the console had it before the run, given back at release.
  ConsoleDisplay(HANDLE output, Clock& clock, CONSOLE_CURSOR_INFO cursor);
  // Hands the console back, with the last frame given, if release() was never called.
  ~ConsoleDisplay() override;
  ConsoleDisplay(const ConsoleDisplay&) = delete;
  ConsoleDisplay& operator=(const ConsoleDisplay&) = delete;

  std::optional<Window> clippedWindow() const override;

 private:
  void send(const ScreenFrame* previous, const ScreenFrame& frame, bool handBack) override;
  // False when the console refused the cells.
  bool writeCells(const ScreenFrame& frame, int row, int first, int last);
  void handBack(const ScreenFrame& frame);
  void parkCursor();

  HANDLE output_;
  CONSOLE_CURSOR_INFO cursor_;
  // The visible window the last frame was written into.
  SMALL_RECT window_{};
  std::vector<CHAR_INFO> cells_;
};

}  // namespace ratiomon
