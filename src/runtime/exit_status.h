#pragma once

namespace ratiomon {

// What both programs tell their starter when they end, the same on every host, so that a
// scheduled night (cron, a systemd unit, Task Scheduler, a board's event batch) can tell a good
// night from one to look at. A run stopped by a signal or by the console's control events ends
// by that stop instead (StopSignals), after its finishing path.
class ExitStatus {
 public:
  // Walked to the end of the file or stopped by Escape, and nothing to warn of.
  static constexpr int kGood = 0;
  // A trap fired (either message on the screen), or the failure report.
  static constexpr int kFailed = 1;
  // Given an argument it does not take; nothing was opened or touched.
  static constexpr int kUsage = 2;
  // A good walk, but a warning went to standard error (ErrorNotes::warn).
  static constexpr int kWarned = 3;
};

}  // namespace ratiomon
