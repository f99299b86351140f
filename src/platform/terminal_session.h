#pragma once

namespace ratiomon {

// Owns the terminal's life cycle for one process: on construction saves the modes of standard
// input when it is a terminal and puts it into non-canonical, no-echo mode, and installs the
// signal handlers (INT, TERM and HUP ask the walk to stop; TSTP hands the terminal back before
// stopping and CONT takes it again and asks for a repaint; WINCH asks for a repaint; PIPE and
// XFSZ are ignored so failed writes come back as errors; fatal signals restore the terminal
// before the default action). Every exit path restores what was changed.
class TerminalSession {
 public:
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool inputIsTerminal() const { return inputIsTerminal_; }
  bool outputIsTerminal() const { return outputIsTerminal_; }

 private:
  bool inputIsTerminal_ = false;
  bool outputIsTerminal_ = false;
};

}  // namespace ratiomon
