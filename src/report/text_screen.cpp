#include "report/text_screen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "report/number_text.h"

namespace ratiomon {

namespace {

// Line ends, wrapping and scrolling stay inside rows 1 to 24; row 25 is outside the window.
constexpr int kWindowRows = 24;

// The column after a byte was written in column 80: the cursor is past the end of the row, the
// display shows it in column 80, and the next printable byte first ends the line.
constexpr int kPastEnd = kScreenColumns + 1;

// The same as actsOnDisplay, as a table for the copy loop.
constexpr std::array<bool, 256> kActsOnDisplay = [] {
  std::array<bool, 256> acts{};
  for (std::size_t byte = 0; byte < acts.size(); ++byte) {
    acts[byte] = TextScreen::actsOnDisplay(static_cast<unsigned char>(byte));
  }
  return acts;
}();

// Tab stops are every eight columns from column 1: 9, 17, ... 73, and then 81, past the end.
bool onTabStop(int column) {
  return (column - 1) % 8 == 0;
}

}  // namespace

TextScreen::TextScreen() = default;

bool TextScreen::plainText(std::string_view bytes) {
  const std::size_t size = bytes.size();
  const char* const data = bytes.data();
  const auto wordAt = [data](std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, data + at, sizeof word);
    return word;
  };
  if (size < sizeof(std::uint64_t)) {
    for (const char c : bytes) {
      if (kActsOnDisplay[static_cast<unsigned char>(c)]) {
        return false;
      }
    }
    return true;
  }
  // Eight bytes at a time, the last word reaching back to end at the last byte. Most text has
  // no byte below 32 at all; only when some word has one are the words looked at closely.
  const std::size_t last = size - sizeof(std::uint64_t);
  std::uint64_t low = belowBlank(wordAt(last));
  for (std::size_t at = 0; at < last; at += sizeof(std::uint64_t)) {
    low |= belowBlank(wordAt(at));
  }
  if (low == 0) {
    return true;
  }
  std::uint64_t acting = actingBytes(wordAt(last));
  for (std::size_t at = 0; at < last; at += sizeof(std::uint64_t)) {
    acting |= actingBytes(wordAt(at));
  }
  return acting == 0;
}

void TextScreen::setColours(int foreground, int background) {
  // The palette has 16 foreground and 8 background colours; keep only the bits a text cell has.
  foreground_ = foreground & 0x0F;
  background_ = background & 0x07;
}

void TextScreen::clear() {
  blankRows(1, kScreenRows);
  frame_.cursorRow = 1;
  frame_.cursorColumn = 1;
}

void TextScreen::moveTo(int row, int column) {
  // The program passes only constants; out-of-range values are pulled onto the display rather
  // than letting the cursor leave it.
  frame_.cursorRow = std::clamp(row, 1, kScreenRows);
  frame_.cursorColumn = std::clamp(column, 1, kScreenColumns);
}

void TextScreen::writeText(std::string_view bytes) {
  const int left = kPastEnd - frame_.cursorColumn;
  if (static_cast<int>(bytes.size()) > left && frame_.cursorColumn != 1) {
    lineEnd();
  }
  // Runs of plain bytes inside the row go straight into their cells; that is nearly every byte
  // the status screen writes, once per record. The cursor is kept in locals meanwhile, since
  // the byte stores into the cells could otherwise alias it.
  const std::size_t count = bytes.size();
  std::size_t next = 0;
  while (next < count) {
    const int rowStart = (frame_.cursorRow - 1) * kScreenColumns - 1;
    int column = frame_.cursorColumn;
    ScreenCell pen = currentCell(' ');
    while (next < count && column < kPastEnd) {
      const auto byte = static_cast<unsigned char>(bytes[next]);
      if (kActsOnDisplay[byte]) {
        break;
      }
      pen.byte = byte;
      frame_.cells[static_cast<std::size_t>(rowStart + column)] = pen;
      ++column;
      ++next;
    }
    frame_.cursorColumn = column;
    if (next < count) {
      writeByte(static_cast<unsigned char>(bytes[next++]));
    }
  }
}

void TextScreen::paint(int row, int column, int count, ScreenCell cell) {
  for (int at = column; at < column + count && at <= kScreenColumns; ++at) {
    frame_.at(row, at) = cell;
  }
}

void TextScreen::writeNumber(float value) {
  // The trailing blank belongs to the item, so it counts when deciding whether the item fits.
  NumberText::Buffer buffer;
  const std::size_t length = NumberText::format(value, buffer).size();
  buffer[length] = ' ';
  writeText({buffer.data(), length + 1});
}

void TextScreen::lineEnd() {
  frame_.cursorColumn = 1;
  if (frame_.cursorRow < kWindowRows) {
    ++frame_.cursorRow;
    return;
  }
  // Row 1 stays where it is; only rows 2 to 24 move. A cursor placed on row 25 comes back into
  // the window the same way, without touching row 25.
  for (int row = 2; row < kWindowRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      frame_.at(row, column) = frame_.at(row + 1, column);
    }
  }
  blankRows(kWindowRows, kWindowRows);
  frame_.cursorRow = kWindowRows;
}

void TextScreen::writeByte(unsigned char byte) {
  int& row = frame_.cursorRow;
  int& column = frame_.cursorColumn;
  switch (byte) {
    case 7:
      ++frame_.bells;
      return;
    case 9:
      // A tab is a run of ordinary blanks, so it follows the printable rule: at least one blank,
      // up to the next stop. From column 73 on the next stop is past the end (column 81); from
      // column 81 the first blank ends the line and the tab goes on to column 9 of the next row.
      do {
        putPrintable(' ');
      } while (!onTabStop(column));
      return;
    case 10:
    case 13:
      lineEnd();
      return;
    case 11:
      row = 1;
      column = 1;
      return;
    case 12:
      blankRows(1, kWindowRows);
      row = 1;
      column = 1;
      return;
    // The four cursor moves start from where the display shows the cursor, so column 81 counts
    // as column 80. A move that cannot be made leaves the cursor exactly as it was.
    case 28:
      if (column < kScreenColumns) {
        ++column;
      } else if (row < kWindowRows) {
        ++row;
        column = 1;
      }
      return;
    case 29:
      if (column > 1) {
        column = std::min(column, kScreenColumns) - 1;
      } else if (row > 1) {
        --row;
        column = kScreenColumns;
      }
      return;
    case 30:
      if (row > 1) {
        --row;
      }
      return;
    case 31:
      if (row < kWindowRows) {
        ++row;
      }
      return;
    default:
      putPrintable(byte);
      return;
  }
}

void TextScreen::putPrintable(unsigned char byte) {
  if (frame_.cursorColumn == kPastEnd) {
    lineEnd();
  }
  frame_.at(frame_.cursorRow, frame_.cursorColumn) = currentCell(byte);
  ++frame_.cursorColumn;
}

void TextScreen::blankRows(int first, int last) {
  const ScreenCell blank = currentCell(' ');
  for (int row = first; row <= last; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      frame_.at(row, column) = blank;
    }
  }
}

ScreenCell TextScreen::currentCell(unsigned char byte) const {
  return ScreenCell{byte, static_cast<std::uint8_t>(foreground_),
                    static_cast<std::uint8_t>(background_)};
}

}  // namespace ratiomon
