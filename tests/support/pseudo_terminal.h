#pragma once

#include <termios.h>

#include <string>
#include <string_view>

namespace ratiomon::testing {

// A pseudo-terminal for tests of the terminal code: the slave side stands for the program's
// terminal, the master side for the person at it (typing goes in, what the program writes
// comes out). Both descriptors are closed on destruction.
class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int terminal() const { return slave_; }
  // The other side, where what the program writes comes out.
  int master() const { return master_; }

  // Sends bytes as if typed, in one write.
  void type(std::string_view bytes);
  // Waits, up to a generous limit, until the terminal has input to read. False if none came.
  bool waitForInput();
  // Waits (up to five seconds) until the SIGIO that input on a terminal under a TerminalSession
  // sends has come (TerminalEvents::inputPending), without taking it: the kernel makes typed
  // bytes readable a moment before it sends their signal. True when it came.
  static bool waitForInputSignal();

  termios modes() const;
  // Turns the terminal to non-canonical, no echo, reads that never wait.
  void makeNonCanonical();

  // Closes the other side, as a terminal emulator or a network connection that goes away does:
  // the terminal is hung up.
  void hangUp();

  // What the program wrote, read until it ends in `ending` or, after a generous limit, as far
  // as it came; for a test that knows what must arrive and need not wait out a silence.
  std::string outputUntil(std::string_view ending);
  // Everything written to the terminal so far, for a test whose writers are done (writtenSoFar).
  std::string written();

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Everything written to the terminal `slave` so far and not yet read from its other side
// `master`. The terminal keeps the order of its bytes, so a mark written after them comes out
// after them: reading up to it waits for exactly what was written, however late a loaded
// machine passes it on, and never for a silence. The terminal's output modes must leave the
// mark's bytes as they are (they hold no newline), and nothing may write to it meanwhile.
std::string writtenSoFar(int master, int slave);

// True when the two sets of modes are the same in every field a program can set.
bool sameModes(const termios& a, const termios& b);

}  // namespace ratiomon::testing
