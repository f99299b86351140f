#pragma once

#include <array>
#include <cstdint>

namespace ratiomon {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// One character cell of the text display: a byte shown as the display's glyph for it, a
// foreground colour 0 to 15 and a background colour 0 to 7 of the 16-colour text palette.
struct ScreenCell {
  std::uint8_t byte = ' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// What a display shows at one moment: every cell, the cursor, and how many times the bell has
// been rung since the screen was made. Rows and columns count from 1; `cursorColumn` is 81
// after a byte was written in column 80, and a display then shows the cursor in column 80.
struct ScreenFrame {
  std::array<ScreenCell, kScreenRows * kScreenColumns> cells{};
  int cursorRow = 1;
  int cursorColumn = 1;
  std::uint64_t bells = 0;

  ScreenCell& at(int row, int column) { return cells[(row - 1) * kScreenColumns + (column - 1)]; }

  // The last of the first `rows` rows whose first `columns` cells show anything but blanks
  // (byte 0 shows as a blank too), or 0 when none does: where a display hands the screen back,
  // the prompt goes on the row below it, so nothing the run left is scrolled away.
  int lastRowShown(int rows, int columns) const {
    for (int row = rows; row >= 1; --row) {
      for (int column = 1; column <= columns; ++column) {
        const std::uint8_t byte = at(row, column).byte;
        if (byte != ' ' && byte != 0) {
          return row;
        }
      }
    }
    return 0;
  }
  const ScreenCell& at(int row, int column) const {
    return cells[(row - 1) * kScreenColumns + (column - 1)];
  }
};

}  // namespace ratiomon
