#pragma once

#include "platform/contracts/stop_flag.h"

namespace ratiomon {

// Owns the terminal's life cycle for one process: on construction saves the modes of standard
// input when it is a terminal and puts it into non-canonical, no-echo mode that never waits
// (VMIN 0, VTIME 0), and installs the signal handlers (INT, TERM and HUP ask the walk to stop;
// TSTP hands the terminal back before stopping and CONT takes it again and asks for a repaint;
// WINCH asks for a repaint; PIPE and XFSZ are ignored so failed writes come back as errors;
// fatal signals restore the terminal before the default action). The stop signals raise the
// StopFlag it is handed, which must outlive it. A signal that was ignored
// when the session began (nohup, a background job of a non-interactive shell) stays ignored.
// When standard input is a terminal the session also has it signal arriving input (O_ASYNC,
// SIGIO to this process; TerminalEvents carries the news), so that the keyboard need not ask
// the system after every record whether a key is waiting.
//
// Signals the starter left blocked are let through while the session lives. The first stop
// request also starts an alarm, every second, that only interrupts a call still blocking after
// the stop, so that no write to a reader that has stopped reading holds the program. A job in
// the background of its terminal leaves the modes and the input's flags alone until it is
// brought to the foreground, and SIGTTIN is ignored, so a read there gets EIO instead of
// stopping the job.
//
// Every exit path restores what was changed: the destructor, an atexit handler for exit()
// without unwinding, and the fatal signal handlers; Ctrl-Z restores before stopping. Restoring puts
// back the saved modes and, when output is a terminal, resets colours and shows the cursor and
// autowrap, and gives the input's O_ASYNC flag and owner back as they were: the terminal's open
// file description is shared with the shell. The destructor also puts back the signal handlers,
// the alarm's action and the signal mask that were in place before; it holds the signals back
// first and restores the terminal before any handler goes, so that no signal at any moment
// leaves the terminal in the session's modes. A stop that comes meanwhile waits, pending, for
// the mask of the start.
//
// Only one session may exist at a time in a process; the signal handlers share its state.
class TerminalSession {
 public:
  // Standard input and standard output.
  explicit TerminalSession(StopFlag& stop);
  // The given descriptors instead, for tests; a negative one is no terminal.
  TerminalSession(int inputFd, int outputFd, StopFlag& stop);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool inputIsTerminal() const { return inputIsTerminal_; }
  // True when output is a terminal that is not a "dumb" one.
  bool outputIsTerminal() const { return outputIsTerminal_; }
  // True when the terminal signals arriving input (TerminalEvents::takeInput); false when it
  // cannot, or somebody else has it do so, and the keyboard has to ask every time.
  bool inputSignals() const { return inputSignals_; }

 private:
  bool startSignallingInput();

  bool inputIsTerminal_ = false;
  bool inputSignals_ = false;
  bool outputIsTerminal_ = false;
};

}  // namespace ratiomon
