#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/contracts/screen_frame.h"

namespace ratiomon {

// The writer over the 80-column, 25-row colour text display, as a model of its cells. Rows 1
// to 24 form the text window where line ends, wrapping and scrolling happen; row 25 is touched
// only by clear(). Pure: it does no I/O; a Display shows its frame.
class TextScreen {
 public:
  // The bytes that act on the display (bell, tab, line ends, clears, cursor moves) instead of
  // showing a glyph: 7, 9 to 13 and 28 to 31.
  static constexpr bool actsOnDisplay(unsigned char byte) {
    return byte == 7 || (byte >= 9 && byte <= 13) || (byte >= 28 && byte <= 31);
  }

  // True when no byte of the text acts on the display.
  static bool plainText(std::string_view bytes);

  // For checking much text quickly, eight bytes at a time: nonzero exactly when one of the
  // eight bytes of `word` is below 32, the only bytes that can act on the display. A word of
  // text without such a byte is plain; one with them needs plainText().
  static constexpr std::uint64_t belowBlank(std::uint64_t word) {
    // A borrow in the subtraction can only start at such a byte.
    return (word - 32 * kEveryByte) & ~word & kHighBits;
  }

  // Blank cells in the platform's default colours (7 on 0), cursor at row 1, column 1.
  TextScreen();

  // Puts the display into 80 by 25 colour text mode; the model is always in it.
  void selectTextMode() {}

  // Sets the colours for every byte written and every blank made from now on. Values are
  // masked into the palette: foreground 0 to 15, background 0 to 7.
  void setColours(int foreground, int background);

  // Fills all 25 rows with blanks in the current colours; cursor to row 1, column 1.
  void clear();

  // Row 1 to 25, column 1 to 80; values outside are clamped to the nearest edge.
  void moveTo(int row, int column);

  // Writes a text item at the cursor: when it is longer than the cells left on the row and
  // the cursor is not in column 1, a line end comes first. An empty text writes nothing.
  // Control bytes act on the display: 7 rings the bell (counted in the frame, nothing written),
  // 9 writes blanks up to the next tab stop (9, 17 ... 73, or past column 80), 10 and 13 end the
  // line, 11 homes the cursor, 12 blanks rows 1 to 24 and homes the cursor, 28 to 31 move the
  // cursor right, left, up and down inside the window. Every other byte is printable.
  void writeText(std::string_view bytes);

  // Writes NumberText::format(value) and one blank as one item.
  void writeNumber(float value);

  // Cursor to column 1 of the next row; on row 24, rows 2 to 24 move up instead, row 24 is
  // blanked in the current colours and the cursor goes to its column 1. Row 1 never scrolls.
  void lineEnd();

  // Sets `count` cells from (row, column) on, within the row, to `cell`, leaving the cursor and
  // the current colours alone: for restoring cells to what they would have held.
  void paint(int row, int column, int count, ScreenCell cell);

  const ScreenFrame& frame() const { return frame_; }

 private:
  void writeByte(unsigned char byte);
  void putPrintable(unsigned char byte);
  void blankRows(int first, int last);
  ScreenCell currentCell(unsigned char byte) const;

  static constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
  static constexpr std::uint64_t kHighBits = 0x8080808080808080u;

  // The high bit of each byte that acts on the display. Each byte's low seven bits are compared
  // with the bounds of 7, 9 to 13 and 28 to 31 in its own lane: with its high bit set first, no
  // subtraction borrows into the next byte.
  static constexpr std::uint64_t actingBytes(std::uint64_t word) {
    const std::uint64_t lanes = word | kHighBits;
    const auto atLeast = [lanes](std::uint64_t bound) { return lanes - bound * kEveryByte; };
    const std::uint64_t acting =
        (atLeast(7) & ~atLeast(8)) | (atLeast(9) & ~atLeast(14)) | (atLeast(28) & ~atLeast(32));
    return acting & ~word & kHighBits;
  }

  ScreenFrame frame_;
  int foreground_ = 7;
  int background_ = 0;
};

}  // namespace ratiomon
