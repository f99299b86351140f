#pragma once

#include <windows.h>

#include "platform/contracts/stop_flag.h"
#include "platform/windows/redirected_read.h"

namespace ratiomon {

// Owns the console's life cycle for one process. On construction it takes the standard
// handles, tells which of them are the console (a missing handle is none, and is never
// written), saves the input mode and the cursor, and when input is the console sets it to
// deliver key events one by one (Ctrl-C still a control event; no line editing, echo, mouse or
// window events; Quick Edit off, so a stray click cannot freeze the display mid-run). It
// installs the console control handler (ControlResponse): Ctrl-C and Ctrl-Break raise the stop
// flag it is handed; closing the window, logoff and shutdown do the same and hold the process
// until the session has ended, so the summary is written within the seconds Windows allows
// before it ends the process. A stop also cancels the keyboard's read of redirected standard
// input, and the reading of a configuration from a pipe or a device, while they wait
// (redirectedRead()), and no other I/O.
//
// Every way out gives back what was changed (input mode, cursor): the destructor, an atexit
// handler for exit(), an abort handler and the unhandled-exception filter for crashes.
//
// Only one session may exist at a time in a process; the handlers share its state.
class ConsoleSession {
 public:
  // `stop` must outlive the session.
  explicit ConsoleSession(StopFlag& stop);
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  HANDLE input() const { return input_; }
  HANDLE output() const { return output_; }
  bool inputIsConsole() const { return inputIsConsole_; }
  bool outputIsConsole() const { return outputIsConsole_; }

  // The cursor as the console had it when the session began.
  CONSOLE_CURSOR_INFO cursor() const { return cursor_; }

  // The number of processes attached to this process's console (GetConsoleProcessList): 1 when
  // the console is this process's alone, as Explorer makes it; 0 when it cannot be told.
  static unsigned long consoleProcesses();

  // Where the keyboard marks its read of redirected standard input, and the files their reads
  // of a pipe or a device: the reads a stop cancels.
  static RedirectedRead& redirectedRead();

  // The control handler itself: what the session does for each event.
  static BOOL WINAPI onControl(DWORD event);

 private:
  HANDLE input_;
  HANDLE output_;
  bool inputIsConsole_ = false;
  bool outputIsConsole_ = false;
  CONSOLE_CURSOR_INFO cursor_{25, TRUE};
};

}  // namespace ratiomon
