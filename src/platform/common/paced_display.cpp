#include "platform/common/paced_display.h"

namespace ratiomon {

void PacedDisplay::update(const ScreenFrame& frame) {
  if (released_ || broken_) {
    return;
  }
  if (hasSent_ && clock_.milliseconds() - lastSentAt_ < kFrameIntervalMilliseconds) {
    latest_ = frame;
    pending_ = true;
    return;
  }
  show(frame, false);
}

bool PacedDisplay::wantsFrame() {
  if (released_ || broken_) {
    return false;
  }
  // A frame held back is no reason to want the next one: it is superseded by whatever is
  // shown when the interval has passed, and release() always shows the last.
  return !hasSent_ || clock_.milliseconds() - lastSentAt_ >= kFrameIntervalMilliseconds;
}

void PacedDisplay::flush(const ScreenFrame& frame) {
  if (released_ || broken_) {
    return;
  }
  show(frame, false);
}

void PacedDisplay::release(const ScreenFrame& frame) {
  if (released_) {
    return;
  }
  released_ = true;
  if (broken_) {
    return;
  }
  show(frame, true);
}

void PacedDisplay::handBackIfUnreleased() {
  if (released_ || broken_ || !hasSent_) {
    return;
  }
  released_ = true;
  // Copied, since showing it replaces what was sent.
  const ScreenFrame last = pending_ ? latest_ : sent_;
  show(last, true);
}

void PacedDisplay::show(const ScreenFrame& frame, bool handBack) {
  send(hasSent_ ? &sent_ : nullptr, frame, handBack);
  sent_ = frame;
  hasSent_ = true;
  pending_ = false;
  lastSentAt_ = clock_.milliseconds();
}

}  // namespace ratiomon
