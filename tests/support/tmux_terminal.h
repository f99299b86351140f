#pragma once

#include <string>
#include <vector>

namespace ratiomon::testing {

// A detached tmux session of 80 by 25 cells (or smaller) on a private server, for running the built
// program on a real terminal emulator: keys are typed with send-keys and the screen is read
// back with capture-pane, colours included.
class TmuxTerminal {
 public:
  struct Cell {
    std::string glyph = " ";  // UTF-8
    int foreground = -1;      // ANSI colour 0-15, -1 for the default
    int background = -1;
  };

  static bool available();

  // Starts `command` (run by /bin/sh, with LC_ALL=C.UTF-8 unless the command sets another) in
  // `folder`, on a terminal of `columns` by `rows` (80 by 25 unless a test wants a smaller one).
  // When it exits, "EXIT=" and its status are printed where a shell prompt would appear, and the
  // pane stays.
  TmuxTerminal(const std::string& command, const std::string& folder, int columns = 80,
               int rows = 25);
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  // Types keys as tmux names them ("Escape", "Up", "F1", "a").
  void sendKeys(const std::vector<std::string>& keys);

  // Waits until the command has exited; its exit status, or -1 when it did not end in time.
  int waitForExit(int secondsAllowed = 60);

  // The same, but when a row begins with `prompt` before the command has exited, Enter is
  // pressed once to answer it; `promptRow` gets that row (1 to 25), or 0 when none came.
  int waitForExitAnswering(const std::string& prompt, int* promptRow, int secondsAllowed = 60);

  // Waits until the screen shows `text` somewhere; false when it did not in time.
  bool waitForText(const std::string& text, int secondsAllowed = 30);

  // The screen as 25 rows of 80 cells (a smaller terminal's padded with blank cells).
  std::vector<std::vector<Cell>> capture() { return captureFrom(0, 24); }

  // 25 rows of 80 cells from line `first` to line `last` (negative lines are history).
  std::vector<std::vector<Cell>> captureFrom(int first, int last);

  // The screen as plain text lines.
  std::vector<std::string> lines();

  // Runs a tmux command against this session's server and returns what it printed.
  std::string tmux(const std::string& arguments);

 private:
  std::string socket_;
  std::string configPath_;
};

}  // namespace ratiomon::testing
