#include "platform/windows/control_response.h"

#include <gtest/gtest.h>

#include <string>

namespace ratiomon {
namespace {

// The system as a script: the keyboard is in a read of redirected input for the first
// `readingFor` looks, and the session ends at the `endsAfter`-th wait. It records what the
// handler did, in order: S (stop raised), C (a read cancelled), c (a cancel asked while no read
// was in progress: nothing is cancelled), W (a wait).
class ScriptedSystem final : public ControlResponse::System {
 public:
  ScriptedSystem(int readingFor, int endsAfter) : readingFor_(readingFor), endsAfter_(endsAfter) {}

  void raiseStop() override { trace += 'S'; }
  bool cancelRead() override {
    const bool reading = looks_++ < readingFor_;
    trace += reading ? 'C' : 'c';
    return reading;
  }
  bool waitForEnd(DWORD milliseconds) override {
    EXPECT_EQ(milliseconds, ControlResponse::kCancelIntervalMs);
    trace += 'W';
    return ++waits_ >= endsAfter_;
  }

  std::string trace;

 private:
  int readingFor_;
  int endsAfter_;
  int looks_ = 0;
  int waits_ = 0;
};

TEST(ControlResponseTest, WhatEachEventDoes) {
  struct Case {
    DWORD event;
    int readingFor;
    int endsAfter;
    const char* trace;
    BOOL handled;
  };
  const Case cases[] = {
      // Ctrl-C with no read in progress: the walk's own I/O is never cancelled.
      {CTRL_C_EVENT, 0, 100, "Sc", TRUE},
      {CTRL_BREAK_EVENT, 0, 100, "Sc", TRUE},
      // A read in progress is cancelled every interval until it has ended: the first cancel
      // may come before the read has begun and find nothing.
      {CTRL_C_EVENT, 3, 100, "SCWCWCWc", TRUE},
      {CTRL_BREAK_EVENT, 1, 100, "SCWc", TRUE},
      // The session ended while the read was still marked: no cancel after it.
      {CTRL_C_EVENT, 100, 2, "SCWCW", TRUE},
      // Close, logoff and shutdown hold until the session has ended, whatever the keyboard
      // does, and cancel only while a read is in progress.
      {CTRL_CLOSE_EVENT, 0, 3, "ScWcWcW", TRUE},
      {CTRL_LOGOFF_EVENT, 2, 4, "SCWCWcWcW", TRUE},
      {CTRL_SHUTDOWN_EVENT, 0, 1, "ScW", TRUE},
      // Anything else is somebody else's.
      {0x1234, 5, 5, "", FALSE},
  };
  for (const Case& c : cases) {
    ScriptedSystem system(c.readingFor, c.endsAfter);
    EXPECT_EQ(ControlResponse::respond(c.event, system), c.handled) << "event " << c.event;
    EXPECT_EQ(system.trace, c.trace) << "event " << c.event << ", reading for " << c.readingFor
                                     << ", ending after " << c.endsAfter;
  }
}

}  // namespace
}  // namespace ratiomon
