#pragma once

namespace ratiomon {

// Flags that signal handlers raise and the program's ordinary code takes (the stop request is
// the StopFlag that TerminalSession is handed). Async-signal-safe to raise; each take() clears
// the flag it reads.
class TerminalEvents {
 public:
  // The terminal's size changed or the program was resumed: the whole frame must be sent again.
  static void requestRepaint();
  static bool takeRepaint();

  // SIGIO arrived, or the terminal began to signal its input: bytes may be waiting that the
  // keyboard has not read. takeInput() is true once for any number of signals before it.
  static void inputArrived();
  static bool takeInput();
  // Whether takeInput() would be true now, without taking it. The kernel makes typed bytes
  // readable a moment before it sends their SIGIO, so a test that typed them waits on this.
  static bool inputPending();
};

}  // namespace ratiomon
