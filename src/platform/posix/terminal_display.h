#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/posix/terminal_size.h"
#include "report/screen_frame.h"

namespace ratiomon {

// The display on a terminal that speaks ECMA-48 / xterm sequences. Sends only the cells that
// changed since the last frame, at most about 30 frames a second and always the final one;
// every byte is shown as its code page 437 glyph in UTF-8, so no record byte reaches the
// terminal as itself. The size comes from TIOCGWINSZ at the first frame and again whenever
// TerminalEvents asks for a repaint. Writing never fails the run: after a write error the
// display stops writing for good. Does not own the descriptor.
class TerminalDisplay final : public Display {
 public:
  // Frames sent by update() are at least this far apart.
  static constexpr std::int64_t kFrameIntervalMilliseconds = 33;

  TerminalDisplay(int fd, Clock& clock);
  // Hands the terminal back, with the last frame given, if release() was never called (an
  // exception left the run).
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  void update(const ScreenFrame& frame) override;
  bool wantsFrame() override;
  void flush(const ScreenFrame& frame) override;
  void release(const ScreenFrame& frame) override;
  std::optional<Window> clippedWindow() const override;

 private:
  // Appends the frame's bytes to the buffer and records it as sent.
  void encodeFrame(const ScreenFrame& frame);
  void writeBuffer();
  TerminalSize currentSize() const;

  int fd_;
  Clock& clock_;
  ScreenFrame sent_;
  bool hasSent_ = false;
  // An update() held back by the frame interval; `latest_` is its frame.
  bool pending_ = false;
  ScreenFrame latest_;
  bool released_ = false;
  bool broken_ = false;
  std::int64_t lastSentAt_ = 0;
  TerminalSize size_;
  std::string buffer_;
};

}  // namespace ratiomon
