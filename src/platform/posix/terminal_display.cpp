#include "platform/posix/terminal_display.h"

#include <sys/ioctl.h>

#include "platform/codecs/frame_encoder.h"
#include "platform/posix/terminal_events.h"
#include "platform/posix/write_all.h"

namespace ratiomon {

TerminalDisplay::TerminalDisplay(int fd, Clock& clock, const StopFlag& stop, GlyphForm form)
    : PacedDisplay(clock), fd_(fd), form_(form), stop_(stop) {
  // A full frame with colour changes stays well under this; one allocation for the run.
  buffer_.reserve(16 * 1024);
}

TerminalDisplay::~TerminalDisplay() {
  handBackIfUnreleased();
}

std::optional<Display::Window> TerminalDisplay::clippedWindow() const {
  if (!hasSent() || (size_.columns >= kScreenColumns && size_.rows >= kScreenRows)) {
    return std::nullopt;
  }
  return Window{size_.columns, size_.rows};
}

// The frame and, at the end, the hand-back go out in one write.
void TerminalDisplay::send(const ScreenFrame* previous, const ScreenFrame& frame, bool handBack) {
  buffer_.clear();
  // Take the flag first so a request that arrives while this frame is written is not lost.
  const bool repaint = TerminalEvents::takeRepaint() || previous == nullptr;
  if (repaint) {
    size_ = currentSize();
  }
  FrameEncoder::encode(previous, frame, size_, repaint, buffer_, form_);
  if (handBack) {
    FrameEncoder::encodeHandBack(frame, size_, buffer_);
  }
  if (!buffer_.empty() && !writeAll(fd_, buffer_, stop_).complete()) {
    markBroken();
  }
}

TerminalSize TerminalDisplay::currentSize() const {
  winsize window{};
  if (::ioctl(fd_, TIOCGWINSZ, &window) != 0 || window.ws_row == 0 || window.ws_col == 0) {
    return TerminalSize{};
  }
  return TerminalSize{window.ws_row, window.ws_col};
}

}  // namespace ratiomon
