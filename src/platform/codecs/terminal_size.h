#pragma once

namespace ratiomon {

// The character cells of a terminal window, as TIOCGWINSZ reports them.
struct TerminalSize {
  int rows = 25;
  int columns = 80;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

}  // namespace ratiomon
