#pragma once

#include <optional>

#include "platform/contracts/screen_frame.h"

namespace ratiomon {

// Where the screen model is shown. The run hands it the whole frame after every change; a
// display decides how much of that reaches the operator. Showing never fails: a display that
// cannot write simply stops showing.
class Display {
 public:
  virtual ~Display() = default;

  // The frame changed. A display may wait before showing it, to coalesce many changes.
  virtual void update(const ScreenFrame& frame) = 0;

  // Whether an update() now would be shown. When it would not, the run may leave the frame
  // unfinished until it is wanted, or until flush() or release().
  virtual bool wantsFrame() { return true; }

  // Shows the frame now, before the program waits for something.
  virtual void flush(const ScreenFrame& frame) = 0;

  // The run is over, or about to write to the console below the display: shows the last frame
  // and hands the terminal back (colours, cursor, position below the display). Calling it
  // again, or update() after it, does no harm.
  virtual void release(const ScreenFrame& frame) = 0;

  // A window in character cells.
  struct Window {
    int columns = kScreenColumns;
    int rows = kScreenRows;
  };

  // The window the last frame was shown in, when it was too small for the whole screen, so
  // that the operator can be told what was cut off; nothing when it fitted or when this
  // display is no window.
  virtual std::optional<Window> clippedWindow() const { return std::nullopt; }
};

}  // namespace ratiomon
