#pragma once

#include <string>

#include "platform/codecs/glyph_form.h"
#include "platform/codecs/terminal_size.h"
#include "platform/contracts/screen_frame.h"

namespace ratiomon {

// Turns screen frames into ECMA-48 / xterm output: CUP, SGR colours, ED, the ?25 and ?7 modes,
// BEL, and every cell byte as its code page 437 glyph in the terminal's glyph form (UTF-8, a
// Latin set or ASCII). A record byte therefore never reaches the terminal as itself, and no
// glyph holds a byte the terminal's set takes as a control. Pure: it only appends to a string.
//
// The 80x25 screen sits at the top left of the terminal; a smaller terminal shows the part
// that fits and gets no byte outside it. Output for a frame leaves the (hidden) cursor on the
// frame's cursor cell, clipped to the visible area, which is where the next frame starts.
class FrameEncoder {
 public:
  // Appends what brings the terminal from showing `previous` to showing `next`. With no
  // previous frame, or with `repaint` (the terminal was resized or resumed and its contents
  // are unknown), it resets the colours, hides the cursor, turns autowrap off, clears and
  // sends every visible cell; otherwise it sends only the cells that changed. The bell rings
  // once when `next` rang it more often than `previous` (or at all, with no previous frame).
  static void encode(const ScreenFrame* previous, const ScreenFrame& next, TerminalSize size,
                     bool repaint, std::string& out, GlyphForm form = GlyphForm::utf8);

  // Appends what hands the terminal back to the shell: default colours, autowrap on, cursor
  // shown, at the start of the first row below the last row of `frame` that shows anything,
  // so the prompt comes below what the run left and a message on row 1 is not scrolled away.
  // Only when that row lies past the terminal's last row does the terminal scroll by one.
  static void encodeHandBack(const ScreenFrame& frame, TerminalSize size, std::string& out);
};

}  // namespace ratiomon
