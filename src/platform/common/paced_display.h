#pragma once

#include <cstdint>

#include "platform/contracts/clock.h"
#include "platform/contracts/display.h"
#include "platform/contracts/screen_frame.h"

namespace ratiomon {

// The pacing that the terminal and the console display share: frames given by update() are
// shown at most one every kFrameIntervalMilliseconds, one held back in between is superseded
// by the next, flush() and release() show at once, and release() always shows the last frame
// before handing the screen back. Once the output is gone (a derived class reports a refused
// write with markBroken()), nothing more is shown. Derived classes say only how a frame is
// sent and how the screen is handed back.
class PacedDisplay : public Display {
 public:
  static constexpr std::int64_t kFrameIntervalMilliseconds = 33;

  explicit PacedDisplay(Clock& clock) : clock_(clock) {}

  void update(const ScreenFrame& frame) final;
  bool wantsFrame() final;
  void flush(const ScreenFrame& frame) final;
  void release(const ScreenFrame& frame) final;

 protected:
  // Shows `frame`, where `previous` is the frame shown before it (nullptr for the first);
  // with `handBack`, then gives the screen back to the shell (colours, cursor, position below
  // what the run left).
  virtual void send(const ScreenFrame* previous, const ScreenFrame& frame, bool handBack) = 0;

  // For a derived destructor, when an exception left the run before release(): shows a frame
  // still held back and hands the screen back, as release() would have.
  void handBackIfUnreleased();

  void markBroken() { broken_ = true; }
  bool hasSent() const { return hasSent_; }

 private:
  void show(const ScreenFrame& frame, bool handBack);

  Clock& clock_;
  ScreenFrame sent_;
  bool hasSent_ = false;
  // An update() held back by the frame interval; `latest_` is its frame.
  bool pending_ = false;
  ScreenFrame latest_;
  bool released_ = false;
  bool broken_ = false;
  std::int64_t lastSentAt_ = 0;
};

}  // namespace ratiomon
