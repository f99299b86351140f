#include "platform/codecs/frame_encoder.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "platform/codecs/cp437.h"

namespace ratiomon {

namespace {

constexpr std::string_view kFullRepaintStart = "\x1b[0m\x1b[?25l\x1b[?7l\x1b[H\x1b[2J";
constexpr std::string_view kHandBack = "\x1b[0m\x1b[?7h\x1b[?25h";

// The PC palette orders its colours blue, green, red (bits 0, 1, 2); ANSI orders them red,
// green, blue. Bit 3 is brightness in both.
int ansiColour(int pcColour) {
  return (pcColour & 0b1010) | ((pcColour & 1) << 2) | ((pcColour >> 2) & 1);
}

int digits(int value) {
  return value >= 10 ? 1 + digits(value / 10) : 1;
}

void appendNumber(std::string& out, int value) {
  char text[12];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

// The shortest CUP: a row or column of 1 is the sequence's default.
void appendCursorTo(std::string& out, int row, int column) {
  out += "\x1b[";
  if (row != 1 || column != 1) {
    appendNumber(out, row);
  }
  if (column != 1) {
    out += ';';
    appendNumber(out, column);
  }
  out += 'H';
}

int cursorToLength(int row, int column) {
  if (row == 1 && column == 1) {
    return 3;
  }
  return 3 + digits(row) + (column != 1 ? 1 + digits(column) : 0);
}

// What the terminal is known to be doing while a frame is written. A colour of -1 is not
// known (or is the terminal's default, which no cell uses), so it is always sent.
struct Pen {
  int row = 0;
  int column = 0;
  int foreground = -1;
  int background = -1;
};

void appendColours(std::string& out, Pen& pen, const ScreenCell& cell) {
  const int foreground = ansiColour(cell.foreground & 15);
  const int background = ansiColour(cell.background & 7);
  const bool newForeground = foreground != pen.foreground;
  const bool newBackground = background != pen.background;
  if (!newForeground && !newBackground) {
    return;
  }
  out += "\x1b[";
  if (newForeground) {
    appendNumber(out, foreground < 8 ? 30 + foreground : 90 + foreground - 8);
  }
  if (newForeground && newBackground) {
    out += ';';
  }
  if (newBackground) {
    appendNumber(out, 40 + background);
  }
  out += 'm';
  pen.foreground = foreground;
  pen.background = background;
}

bool sameColours(const Pen& pen, const ScreenCell& cell) {
  return ansiColour(cell.foreground & 15) == pen.foreground &&
         ansiColour(cell.background & 7) == pen.background;
}

// Brings the cursor to a cell on the pen's row to its right by writing the unchanged cells in
// between again, when that is shorter than a cursor move and needs no colour change.
bool rewriteGap(std::string& out, Pen& pen, const ScreenFrame& frame, int row, int column,
                const Cp437::Glyphs& glyphs) {
  if (pen.row != row || pen.column >= column) {
    return false;
  }
  std::size_t length = 0;
  for (int between = pen.column; between < column; ++between) {
    const ScreenCell& cell = frame.at(row, between);
    if (!sameColours(pen, cell)) {
      return false;
    }
    length += glyphs[cell.byte].size();
  }
  if (length > static_cast<std::size_t>(cursorToLength(row, column))) {
    return false;
  }
  for (int between = pen.column; between < column; ++between) {
    out += glyphs[frame.at(row, between).byte];
  }
  pen.column = column;
  return true;
}

}  // namespace

void FrameEncoder::encode(const ScreenFrame* previous, const ScreenFrame& next, TerminalSize size,
                          bool repaint, std::string& out, GlyphForm form) {
  const Cp437::Glyphs& glyphs = Cp437::glyphs(form);
  const int rows = std::clamp(size.rows, 0, kScreenRows);
  const int columns = std::clamp(size.columns, 0, kScreenColumns);
  const bool full = repaint || previous == nullptr;

  Pen pen;
  if (full) {
    out += kFullRepaintStart;
    pen.row = 1;
    pen.column = 1;
  } else if (rows > 0 && columns > 0) {
    pen.row = std::clamp(previous->cursorRow, 1, rows);
    pen.column = std::clamp(previous->cursorColumn, 1, columns);
  }

  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const ScreenCell& cell = next.at(row, column);
      if (!full && cell == previous->at(row, column)) {
        continue;
      }
      if ((pen.row != row || pen.column != column) &&
          !rewriteGap(out, pen, next, row, column, glyphs)) {
        appendCursorTo(out, row, column);
        pen.row = row;
        pen.column = column;
      }
      appendColours(out, pen, cell);
      out += glyphs[cell.byte];
      // With autowrap off the cursor sticks in the last column; the column past it never
      // matches a cell, so whatever comes next moves the cursor explicitly.
      ++pen.column;
    }
  }

  const std::uint64_t bellsShown = previous != nullptr ? previous->bells : 0;
  if (next.bells > bellsShown) {
    out += '\a';
  }

  if (rows > 0 && columns > 0) {
    const int cursorRow = std::clamp(next.cursorRow, 1, rows);
    const int cursorColumn = std::clamp(next.cursorColumn, 1, columns);
    if (pen.row != cursorRow || pen.column != cursorColumn) {
      appendCursorTo(out, cursorRow, cursorColumn);
    }
  }
}

void FrameEncoder::encodeHandBack(const ScreenFrame& frame, TerminalSize size, std::string& out) {
  out += kHandBack;
  const int rows = std::clamp(size.rows, 1, kScreenRows);
  const int columns = std::clamp(size.columns, 1, kScreenColumns);
  const int lastShown = frame.lastRowShown(rows, columns);
  if (lastShown < std::max(size.rows, 1)) {
    appendCursorTo(out, lastShown + 1, 1);
  } else {
    appendCursorTo(out, lastShown, 1);
    out += "\r\n";
  }
}

}  // namespace ratiomon
