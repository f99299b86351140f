#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ratiomon::testing {

// A strict model of the part of an xterm-like terminal that the display uses: text, CR,
// LF, BEL, CUP (ESC [ r ; c H), SGR (ESC [ … m with 0, 30–37, 39, 40–47, 49, 90–97), ED
// (ESC [ 0/1/2 J) and the private modes ?25 (cursor shown) and ?7 (autowrap). Anything else
// is an error: any other escape or control sequence, a C0 or C1 control, DEL, invalid UTF-8, a
// cursor position off the screen, and text written past the right edge. Parsing stops at the
// first error, so a test or a fuzzer can tell exactly which output a real terminal would have
// treated as something other than glyphs and the sequences above.
//
// Text is UTF-8 (no C1 control U+0080 to U+009F), or, as a terminal in an 8-bit locale takes
// it, one byte a character: an 8-bit set, where 0x80 to 0x9F are C1 controls and so errors, or
// 7-bit ASCII, where any byte above 0x7F is an error. A cell's glyph holds the bytes that made it.
class VtScreen {
 public:
  enum class Charset { utf8, eightBit, ascii };

  // The terminal's own default colour, as SGR 0 leaves it.
  static constexpr int kDefaultColour = -1;

  struct Cell {
    std::string glyph = " ";
    int foreground = kDefaultColour;  // 0–7 for SGR 30–37, 8–15 for SGR 90–97
    int background = kDefaultColour;  // 0–7 for SGR 40–47
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  VtScreen(int rows, int columns, Charset charset = Charset::utf8);

  // Interprets bytes. A sequence cut off at the end is kept and completed by the next call.
  // Returns false once an error was found; nothing is interpreted after it.
  bool feed(std::string_view bytes);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // True when no partial sequence is waiting for more bytes.
  bool idle() const { return carry_.empty(); }

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const Cell& at(int row, int column) const;
  // The glyphs of a row, one after the other.
  std::string rowText(int row) const;

  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  bool cursorVisible() const { return cursorVisible_; }
  bool autowrap() const { return autowrap_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  int bells() const { return bells_; }
  // Lines scrolled off the top by a line feed on the bottom row.
  int scrolledLines() const { return scrolledLines_; }

 private:
  // Each returns the bytes used, 0 when the input ends inside the item, or -1 on an error.
  int parseEscape(std::string_view input);
  int parseText(std::string_view input);
  bool runCsi(bool privateMarker, const std::vector<int>& parameters, char final);
  void lineFeed();
  void erase(int fromIndex, int toIndex);
  bool fail(std::string message);

  int rows_;
  int columns_;
  Charset charset_;
  std::vector<Cell> cells_;
  int row_ = 1;
  int column_ = 1;
  bool pastEdge_ = false;
  bool cursorVisible_ = true;
  bool autowrap_ = true;
  int foreground_ = kDefaultColour;
  int background_ = kDefaultColour;
  int bells_ = 0;
  int scrolledLines_ = 0;
  std::string carry_;
  std::string error_;
  std::size_t consumed_ = 0;
};

}  // namespace ratiomon::testing
