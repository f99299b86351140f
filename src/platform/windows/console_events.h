#pragma once

namespace ratiomon {

// The flag that the console control handler raises and the program's ordinary code reads.
// The handler runs on a thread of its own, so the flag is atomic.
class ConsoleEvents {
 public:
  // Ctrl-C, Ctrl-Break, the console window closed, logoff or shutdown: the walk stops after
  // the record in progress.
  static void requestStop();
  static bool stopRequested();

  // A new console session starts with no stop requested.
  static void clearStop();
};

}  // namespace ratiomon
