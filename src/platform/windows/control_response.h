#pragma once

#include <windows.h>

namespace ratiomon {

// What the console's control handler does for each event, apart from the system it acts on so
// that tests can hand in a fake.
//
// Ctrl-C and Ctrl-Break raise the stop and return at once, unless a read of redirected standard
// input is in progress: then the handler cancels it every kCancelIntervalMs until it has ended
// (a cancel that comes just before the read begins finds nothing, so one is not enough).
// Closing the window, logoff and shutdown raise the stop and hold the handler until the session
// has ended, since Windows ends the process as soon as the handler returns; meanwhile they too
// cancel that read while it is in progress. No other I/O is ever cancelled. Other events are
// not handled.
class ControlResponse {
 public:
  static constexpr DWORD kCancelIntervalMs = 50;

  class System {
   public:
    virtual ~System() = default;
    virtual void raiseStop() = 0;
    // While the keyboard is in a read of redirected standard input (RedirectedRead), cancels
    // the synchronous I/O of the walk's thread; returns whether it was in that read.
    virtual bool cancelRead() = 0;
    // Waits up to `milliseconds` for the session to end; true once it has.
    virtual bool waitForEnd(DWORD milliseconds) = 0;
  };

  // TRUE for a handled event.
  static BOOL respond(DWORD event, System& system);
};

}  // namespace ratiomon
