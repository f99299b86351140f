#include "platform/posix/terminal_display.h"

#include <sys/ioctl.h>

#include "platform/posix/frame_encoder.h"
#include "platform/posix/terminal_events.h"
#include "platform/posix/write_all.h"

namespace ratiomon {

TerminalDisplay::TerminalDisplay(int fd, Clock& clock) : fd_(fd), clock_(clock) {
  // A full frame with colour changes stays well under this; one allocation for the run.
  buffer_.reserve(16 * 1024);
}

TerminalDisplay::~TerminalDisplay() {
  if (released_ || broken_ || !hasSent_) {
    return;
  }
  buffer_.clear();
  if (pending_) {
    encodeFrame(latest_);
  }
  FrameEncoder::encodeHandBack(sent_, size_, buffer_);
  writeBuffer();
}

void TerminalDisplay::update(const ScreenFrame& frame) {
  if (released_ || broken_) {
    return;
  }
  if (hasSent_ && clock_.milliseconds() - lastSentAt_ < kFrameIntervalMilliseconds) {
    latest_ = frame;
    pending_ = true;
    return;
  }
  flush(frame);
}

bool TerminalDisplay::wantsFrame() {
  if (released_ || broken_) {
    return false;
  }
  // A frame held back is no reason to want the next one: it is superseded by whatever is
  // shown when the interval has passed, and release() always shows the last.
  return !hasSent_ || clock_.milliseconds() - lastSentAt_ >= kFrameIntervalMilliseconds;
}

void TerminalDisplay::flush(const ScreenFrame& frame) {
  if (released_ || broken_) {
    return;
  }
  buffer_.clear();
  encodeFrame(frame);
  writeBuffer();
}

void TerminalDisplay::release(const ScreenFrame& frame) {
  if (released_) {
    return;
  }
  released_ = true;
  if (broken_) {
    return;
  }
  buffer_.clear();
  encodeFrame(frame);
  FrameEncoder::encodeHandBack(frame, size_, buffer_);
  writeBuffer();
}

std::optional<Display::Window> TerminalDisplay::clippedWindow() const {
  if (!hasSent_ || (size_.columns >= kScreenColumns && size_.rows >= kScreenRows)) {
    return std::nullopt;
  }
  return Window{size_.columns, size_.rows};
}

void TerminalDisplay::encodeFrame(const ScreenFrame& frame) {
  // Take the flag first so a request that arrives while this frame is written is not lost.
  const bool repaint = TerminalEvents::takeRepaint() || !hasSent_;
  if (repaint) {
    size_ = currentSize();
  }
  FrameEncoder::encode(hasSent_ ? &sent_ : nullptr, frame, size_, repaint, buffer_);
  sent_ = frame;
  hasSent_ = true;
  pending_ = false;
  lastSentAt_ = clock_.milliseconds();
}

void TerminalDisplay::writeBuffer() {
  if (!buffer_.empty() && !writeAll(fd_, buffer_).complete()) {
    broken_ = true;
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
