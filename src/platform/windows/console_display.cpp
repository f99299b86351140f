#include "platform/windows/console_display.h"

#include <algorithm>

#include "platform/codecs/cp437.h"

namespace ratiomon {

namespace {

bool sameWindow(const SMALL_RECT& a, const SMALL_RECT& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

int visibleRows(const SMALL_RECT& window) {
  return std::clamp(window.Bottom - window.Top + 1, 0, kScreenRows);
}

int visibleColumns(const SMALL_RECT& window) {
  return std::clamp(window.Right - window.Left + 1, 0, kScreenColumns);
}

}  // namespace

ConsoleDisplay::ConsoleDisplay(HANDLE output, Clock& clock, CONSOLE_CURSOR_INFO cursor)
    : PacedDisplay(clock), output_(output), cursor_(cursor) {
  cells_.reserve(kScreenColumns);
}

ConsoleDisplay::~ConsoleDisplay() {
  handBackIfUnreleased();
}

std::optional<Display::Window> ConsoleDisplay::clippedWindow() const {
  const int columns = window_.Right - window_.Left + 1;
  const int rows = window_.Bottom - window_.Top + 1;
  if (!hasSent() || (columns >= kScreenColumns && rows >= kScreenRows)) {
    return std::nullopt;
  }
  return Window{std::max(columns, 0), std::max(rows, 0)};
}

void ConsoleDisplay::send(const ScreenFrame* previous, const ScreenFrame& frame, bool handBack) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output_, &info)) {
    markBroken();
    if (handBack) {
      this->handBack(frame);
    }
    return;
  }
  // A window that moved or changed size shows whatever the console had there: write it all.
  const bool full = previous == nullptr || !sameWindow(info.srWindow, window_);
  if (previous == nullptr) {
    CONSOLE_CURSOR_INFO hidden = cursor_;
    hidden.bVisible = FALSE;
    ::SetConsoleCursorInfo(output_, &hidden);
  }
  window_ = info.srWindow;
  const int rows = visibleRows(window_);
  const int columns = visibleColumns(window_);
  if (previous == nullptr) {
    parkCursor();
  }
  bool written = true;
  for (int row = 1; row <= rows && written; ++row) {
    int first = 1;
    int last = columns;
    if (!full) {
      while (first <= columns && frame.at(row, first) == previous->at(row, first)) {
        ++first;
      }
      while (last >= first && frame.at(row, last) == previous->at(row, last)) {
        --last;
      }
    }
    if (first <= last) {
      written = writeCells(frame, row, first, last);
    }
  }
  // The console rings its bell for BEL written as text, and writes nothing for it.
  const std::uint64_t bellsShown = previous != nullptr ? previous->bells : 0;
  if (frame.bells > bellsShown && written) {
    DWORD count = 0;
    ::WriteConsoleW(output_, L"\a", 1, &count, nullptr);
  }
  if (!written) {
    markBroken();
  }
  // The cursor comes back even when the cells could not be written.
  if (handBack) {
    this->handBack(frame);
  }
}

// One call for the cells `first` to `last` of a row: the changed span of the row, unchanged
// cells inside it written again, which costs less than a call for each run of changes.
bool ConsoleDisplay::writeCells(const ScreenFrame& frame, int row, int first, int last) {
  cells_.clear();
  for (int column = first; column <= last; ++column) {
    const ScreenCell& cell = frame.at(row, column);
    CHAR_INFO out{};
    out.Char.UnicodeChar = static_cast<WCHAR>(Cp437::unicode(cell.byte));
    out.Attributes = static_cast<WORD>((cell.foreground & 15) | ((cell.background & 7) << 4));
    cells_.push_back(out);
  }
  const auto width = static_cast<SHORT>(last - first + 1);
  const auto top = static_cast<SHORT>(window_.Top + row - 1);
  const auto left = static_cast<SHORT>(window_.Left + first - 1);
  SMALL_RECT region{left, top, static_cast<SHORT>(left + width - 1), top};
  return ::WriteConsoleOutputW(output_, cells_.data(), COORD{width, 1}, COORD{0, 0}, &region) !=
         FALSE;
}

// A console on a terminal (wine's) draws a frame of whole rows with line ends, trusting that
// the terminal's cursor is where the console's was left. Something the terminal echoed before
// the session took it (a key typed ahead) breaks that trust: the first row comes out wrapped and
// scrolls the window by one row under everything after it. Moving the hidden cursor away from
// the first row makes the console place the terminal's cursor by absolute position, both now
// and for the first row drawn.
void ConsoleDisplay::parkCursor() {
  const auto bottom = static_cast<SHORT>(window_.Top + std::max(visibleRows(window_), 1) - 1);
  ::SetConsoleCursorPosition(output_, COORD{window_.Left, bottom});
}

void ConsoleDisplay::handBack(const ScreenFrame& frame) {
  ::SetConsoleCursorInfo(output_, &cursor_);
  const int rows = std::max(visibleRows(window_), 1);
  const int columns = std::max(visibleColumns(window_), 1);
  const int lastShown = frame.lastRowShown(rows, columns);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output_, &info)) {
    return;
  }
  const int below = window_.Top + lastShown;  // the 0-based buffer row under the last row shown
  if (below < info.dwSize.Y) {
    ::SetConsoleCursorPosition(output_, COORD{window_.Left, static_cast<SHORT>(below)});
    return;
  }
  // The last row shown is the buffer's last row: a line end there scrolls the buffer by one.
  ::SetConsoleCursorPosition(output_, COORD{window_.Left, static_cast<SHORT>(below - 1)});
  DWORD written = 0;
  ::WriteConsoleW(output_, L"\r\n", 2, &written, nullptr);
}

}  // namespace ratiomon
