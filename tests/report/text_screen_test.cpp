#include "report/text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ratiomon {
namespace {

// The bytes of columns first..last of a row, as a string.
std::string rowText(const ScreenFrame& frame, int row, int first = 1, int last = kScreenColumns) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    text += static_cast<char>(frame.at(row, column).byte);
  }
  return text;
}

// True when every cell of columns first..last of a row holds `cell`.
::testing::AssertionResult cellsAre(const ScreenFrame& frame, int row, int first, int last,
                                    ScreenCell cell) {
  for (int column = first; column <= last; ++column) {
    const ScreenCell& seen = frame.at(row, column);
    if (seen != cell) {
      return ::testing::AssertionFailure()
             << "row " << row << " column " << column << ": byte " << int{seen.byte} << " in "
             << int{seen.foreground} << "/" << int{seen.background} << ", wanted byte "
             << int{cell.byte} << " in " << int{cell.foreground} << "/" << int{cell.background};
    }
  }
  return ::testing::AssertionSuccess();
}

ScreenCell cell(char byte, int foreground, int background) {
  return ScreenCell{static_cast<std::uint8_t>(byte), static_cast<std::uint8_t>(foreground),
                    static_cast<std::uint8_t>(background)};
}

const ScreenCell kDefaultBlank = cell(' ', 7, 0);

// Puts the cursor anywhere, column 81 included. That state is reached only by writing a byte in
// column 80; the byte written is the one already there, in its colours, so no cell changes. The
// current colours are then those of that cell.
void placeCursor(TextScreen& screen, int row, int column) {
  if (column <= kScreenColumns) {
    screen.moveTo(row, column);
    return;
  }
  const ScreenCell last = screen.frame().at(row, kScreenColumns);
  screen.setColours(last.foreground, last.background);
  screen.moveTo(row, kScreenColumns);
  screen.writeText(std::string(1, static_cast<char>(last.byte)));
}

// Writes `bytes` as the end of one item that first rewrites the whole row from column 1 with what
// it holds, so they meet the cursor past the end without the item rule ending the line before
// them. Expects a row of one colour pair; the current colours become that pair.
void writeAfterFullRow(TextScreen& screen, int row, const std::string& bytes) {
  const ScreenCell first = screen.frame().at(row, 1);
  screen.setColours(first.foreground, first.background);
  std::string item;
  for (int column = 1; column <= kScreenColumns; ++column) {
    item += static_cast<char>(screen.frame().at(row, column).byte);
  }
  screen.moveTo(row, 1);
  screen.writeText(item + bytes);
}

// Fills rows 1 to 24 with a letter per row ('A' on row 1) so that moved and untouched cells can
// be told apart; row 25 holds '#'. Colours stay 7 on 0.
void fillRows(TextScreen& screen) {
  for (int row = 1; row <= kScreenRows; ++row) {
    screen.moveTo(row, 1);
    const char letter = row == kScreenRows ? '#' : static_cast<char>('A' + row - 1);
    screen.writeText(std::string(kScreenColumns, letter));
  }
}

TEST(TextScreenTest, StartsBlankInDefaultColoursWithTheCursorHome) {
  const TextScreen screen;
  for (int row = 1; row <= kScreenRows; ++row) {
    EXPECT_TRUE(cellsAre(screen.frame(), row, 1, kScreenColumns, kDefaultBlank));
  }
  EXPECT_EQ(screen.frame().cursorRow, 1);
  EXPECT_EQ(screen.frame().cursorColumn, 1);
  EXPECT_EQ(screen.frame().bells, 0u);
}

TEST(TextScreenTest, PrintableBytesTakeTheCurrentColoursUntilChanged) {
  TextScreen screen;
  screen.setColours(2, 3);
  screen.moveTo(3, 5);
  // Bytes 0 to 6, 8, 14 to 27 and 127 to 255 are glyphs like any letter.
  const std::string glyphs{'\0', '\x01', '\x06', '\x08', '\x0e', '\x1b', 'z', '\x7f', '\xff'};
  screen.writeText(glyphs);
  screen.writeText("Q");
  screen.setColours(12, 6);
  screen.writeText("R");

  EXPECT_EQ(rowText(screen.frame(), 3, 5, 15), glyphs + "QR");
  for (int column = 5; column <= 14; ++column) {
    EXPECT_EQ(screen.frame().at(3, column).foreground, 2) << column;
    EXPECT_EQ(screen.frame().at(3, column).background, 3) << column;
  }
  EXPECT_EQ(screen.frame().at(3, 15), cell('R', 12, 6));
  EXPECT_TRUE(cellsAre(screen.frame(), 3, 16, kScreenColumns, kDefaultBlank));
  EXPECT_EQ(screen.frame().cursorRow, 3);
  EXPECT_EQ(screen.frame().cursorColumn, 16);
}

TEST(TextScreenTest, SetColoursKeepsValuesInsideThePalette) {
  struct Case {
    int foreground, background, shownForeground, shownBackground;
  };
  const std::vector<Case> cases{{15, 7, 15, 7}, {0, 0, 0, 0}, {16, 8, 0, 0}, {31, 12, 15, 4}};
  for (const Case& c : cases) {
    TextScreen screen;
    screen.setColours(c.foreground, c.background);
    screen.writeText("x");
    EXPECT_EQ(screen.frame().at(1, 1), cell('x', c.shownForeground, c.shownBackground))
        << c.foreground << "/" << c.background;
  }
}

TEST(TextScreenTest, MoveToKeepsTheCursorOnTheDisplay) {
  struct Case {
    int row, column, shownRow, shownColumn;
  };
  const std::vector<Case> cases{
      {2, 14, 2, 14}, {25, 80, 25, 80}, {1, 1, 1, 1}, {0, 0, 1, 1}, {26, 81, 25, 80}};
  for (const Case& c : cases) {
    TextScreen screen;
    screen.moveTo(c.row, c.column);
    EXPECT_EQ(screen.frame().cursorRow, c.shownRow) << c.row << "," << c.column;
    EXPECT_EQ(screen.frame().cursorColumn, c.shownColumn) << c.row << "," << c.column;
  }
}

// Control bytes that only move the cursor or ring the bell: no cell may change. Past the end
// (column 81) the byte comes at the end of an item that filled the row from column 1, so that
// it meets that state itself.
TEST(TextScreenTest, CursorBytesMoveWithoutWriting) {
  struct Case {
    const char* what;
    char byte;
    int row, column;
    int movedRow, movedColumn;
    unsigned bells;
  };
  const std::vector<Case> cases{
      {"bell", 7, 5, 10, 5, 10, 1},
      {"bell past the end", 7, 5, 81, 5, 81, 1},
      {"line feed", 10, 5, 10, 6, 1, 0},
      {"carriage return", 13, 5, 10, 6, 1, 0},
      {"line end past the end is one line end", 13, 5, 81, 6, 1, 0},
      {"home", 11, 17, 40, 1, 1, 0},
      {"right", 28, 5, 10, 5, 11, 0},
      {"right from column 80", 28, 5, 80, 6, 1, 0},
      {"right past the end", 28, 5, 81, 6, 1, 0},
      {"right at the window's last cell", 28, 24, 80, 24, 80, 0},
      {"right past the end of row 24", 28, 24, 81, 24, 81, 0},
      {"left", 29, 5, 10, 5, 9, 0},
      {"left from column 1", 29, 5, 1, 4, 80, 0},
      {"left at the first cell", 29, 1, 1, 1, 1, 0},
      {"left past the end", 29, 5, 81, 5, 79, 0},
      {"up", 30, 5, 10, 4, 10, 0},
      {"up on row 1", 30, 1, 10, 1, 10, 0},
      {"up keeps the column past the end", 30, 5, 81, 4, 81, 0},
      {"down", 31, 5, 10, 6, 10, 0},
      {"down on row 24", 31, 24, 10, 24, 10, 0},
  };
  for (const Case& c : cases) {
    TextScreen screen;
    fillRows(screen);
    const auto before = screen.frame().cells;
    if (c.column <= kScreenColumns) {
      screen.moveTo(c.row, c.column);
      screen.setColours(2, 3);
      screen.writeText(std::string(1, c.byte));
    } else {
      writeAfterFullRow(screen, c.row, std::string(1, c.byte));
    }
    EXPECT_TRUE(screen.frame().cells == before) << c.what;
    EXPECT_EQ(screen.frame().cursorRow, c.movedRow) << c.what;
    EXPECT_EQ(screen.frame().cursorColumn, c.movedColumn) << c.what;
    EXPECT_EQ(screen.frame().bells, c.bells) << c.what;
  }
}

// A control byte is an item of one byte like any other: past the end of the row it does not
// fit, so the line ends first.
TEST(TextScreenTest, AControlByteAlonePastTheEndFirstEndsTheLine) {
  TextScreen screen;
  fillRows(screen);
  placeCursor(screen, 5, 81);
  const auto before = screen.frame().cells;
  screen.writeText("\a");
  EXPECT_TRUE(screen.frame().cells == before);
  EXPECT_EQ(screen.frame().bells, 1u);
  EXPECT_EQ(screen.frame().cursorRow, 6);
  EXPECT_EQ(screen.frame().cursorColumn, 1);
}

TEST(TextScreenTest, EveryBellIsCounted) {
  TextScreen screen;
  screen.writeText("\a\a");
  screen.writeText("a\ab");
  EXPECT_EQ(screen.frame().bells, 3u);
  EXPECT_EQ(rowText(screen.frame(), 1, 1, 3), "ab ");
}

// A tab writes blanks in the current colours up to the next stop; the stops are columns 9, 17
// ... 73 and then the end of the row.
TEST(TextScreenTest, TabWritesBlanksToTheNextStop) {
  struct Case {
    int column;
    int stop;
  };
  const std::vector<Case> cases{{1, 9},   {2, 9},   {8, 9},   {9, 17},  {16, 17},
                                {65, 73}, {72, 73}, {73, 81}, {76, 81}, {80, 81}};
  for (const Case& c : cases) {
    TextScreen screen;
    fillRows(screen);
    screen.moveTo(5, c.column);
    screen.setColours(2, 3);
    screen.writeText("\t");
    EXPECT_TRUE(cellsAre(screen.frame(), 5, 1, c.column - 1, cell('E', 7, 0))) << c.column;
    EXPECT_TRUE(cellsAre(screen.frame(), 5, c.column, c.stop - 1, cell(' ', 2, 3))) << c.column;
    EXPECT_TRUE(cellsAre(screen.frame(), 5, c.stop, kScreenColumns, cell('E', 7, 0))) << c.column;
    EXPECT_TRUE(cellsAre(screen.frame(), 6, 1, kScreenColumns, cell('F', 7, 0))) << c.column;
    EXPECT_EQ(screen.frame().cursorRow, 5) << c.column;
    EXPECT_EQ(screen.frame().cursorColumn, c.stop) << c.column;
  }
}

// Past the end of the row, the tab's first blank wraps like any printable byte, and the tab goes
// on to the first stop of the next row; on row 24 the wrap scrolls the window.
TEST(TextScreenTest, TabPastTheEndContinuesOnTheNextRow) {
  struct Case {
    int row;
    int nextRow;
    char leftBehind;  // what the row above the tab's blanks holds afterwards
  };
  for (const Case& c : std::vector<Case>{{5, 6, 'E'}, {24, 24, 'X'}}) {
    TextScreen screen;
    fillRows(screen);
    writeAfterFullRow(screen, c.row, "\t");
    EXPECT_TRUE(
        cellsAre(screen.frame(), c.nextRow - 1, 1, kScreenColumns, cell(c.leftBehind, 7, 0)))
        << c.row;
    EXPECT_TRUE(cellsAre(screen.frame(), c.nextRow, 1, 8, kDefaultBlank)) << c.row;
    EXPECT_EQ(screen.frame().at(c.nextRow, 9).byte, c.row == 24 ? ' ' : 'F') << c.row;
    EXPECT_EQ(screen.frame().cursorRow, c.nextRow) << c.row;
    EXPECT_EQ(screen.frame().cursorColumn, 9) << c.row;
  }
}

TEST(TextScreenTest, AByteInColumn80LeavesTheCursorPastTheEnd) {
  TextScreen screen;
  screen.moveTo(5, 78);
  screen.writeText("abc");  // exactly the three cells left
  EXPECT_EQ(rowText(screen.frame(), 5, 78, 80), "abc");
  EXPECT_EQ(screen.frame().cursorRow, 5);
  EXPECT_EQ(screen.frame().cursorColumn, 81);
  EXPECT_TRUE(cellsAre(screen.frame(), 6, 1, kScreenColumns, kDefaultBlank));

  screen.lineEnd();  // one line end, not two
  EXPECT_EQ(screen.frame().cursorRow, 6);
  EXPECT_EQ(screen.frame().cursorColumn, 1);
}

// From column 1 an item longer than the row is not moved; its bytes wrap one by one, and on row
// 24 the wrap scrolls the window.
TEST(TextScreenTest, ALongItemFromColumn1WrapsByteByByte) {
  struct Case {
    int row;
    int nextRow;
  };
  for (const Case& c : std::vector<Case>{{7, 8}, {24, 24}}) {
    TextScreen screen;
    screen.moveTo(c.row, 1);
    screen.writeText(std::string(80, 'x') + "12345");
    EXPECT_EQ(rowText(screen.frame(), c.nextRow - 1), std::string(80, 'x')) << c.row;
    EXPECT_EQ(rowText(screen.frame(), c.nextRow, 1, 6), "12345 ") << c.row;
    EXPECT_EQ(screen.frame().cursorRow, c.nextRow) << c.row;
    EXPECT_EQ(screen.frame().cursorColumn, 6) << c.row;
  }
}

// An item longer than the cells left on its row (81 - column) starts on the next row, unless the
// cursor is in column 1 already.
TEST(TextScreenTest, AnItemThatDoesNotFitStartsOnTheNextRow) {
  struct Case {
    int column;
    std::string item;
    int row, startColumn;
  };
  const std::vector<Case> cases{
      {75, "123456", 5, 75},  // six cells left: fits exactly
      {75, "1234567", 6, 1}, {2, std::string(79, 'y'), 5, 2}, {2, std::string(80, 'y'), 6, 1},
      {81, "z", 6, 1},       {1, std::string(81, 'w'), 5, 1},  // from column 1 it stays and wraps
  };
  for (const Case& c : cases) {
    TextScreen screen;
    placeCursor(screen, 5, c.column);
    screen.writeText(c.item);
    const int fit = std::min<int>(c.item.size(), 81 - c.startColumn);
    EXPECT_EQ(rowText(screen.frame(), c.row, c.startColumn, c.startColumn + fit - 1),
              c.item.substr(0, fit))
        << c.column << " " << c.item.size();
    if (c.row == 6 && c.column <= kScreenColumns) {
      // The line end before the item leaves the rest of its row as it was.
      EXPECT_TRUE(cellsAre(screen.frame(), 5, c.column, kScreenColumns, kDefaultBlank)) << c.column;
    }
  }
}

TEST(TextScreenTest, AnEmptyTextWritesNothing) {
  TextScreen screen;
  placeCursor(screen, 5, 81);
  const auto before = screen.frame().cells;
  screen.writeText("");
  EXPECT_EQ(screen.frame().cells, before);
  EXPECT_EQ(screen.frame().cursorRow, 5);
  EXPECT_EQ(screen.frame().cursorColumn, 81);
}

// Every way of ending the line on row 24: rows 2 to 24 move up, row 1 stays, row 24 is blanked
// in the current colours, row 25 is left alone.
TEST(TextScreenTest, ALineEndOnRow24ScrollsRows2To24) {
  struct Case {
    const char* what;
    int column;
    std::string bytes;  // empty: TextScreen::lineEnd
    std::string row24;  // the start of row 24 afterwards
    int cursorColumn;
  };
  const std::vector<Case> cases{
      {"lineEnd", 10, "", "", 1},
      {"line feed", 10, "\n", "", 1},
      {"carriage return", 80, "\r", "", 1},
      {"item past the end", 81, "Z", "Z", 2},
      {"item that does not fit", 78, "long", "long", 5},
  };
  for (const Case& c : cases) {
    TextScreen screen;
    fillRows(screen);
    placeCursor(screen, 24, c.column);
    screen.setColours(5, 6);
    if (c.bytes.empty()) {
      screen.lineEnd();
    } else {
      screen.writeText(c.bytes);
    }
    const ScreenFrame& frame = screen.frame();
    EXPECT_TRUE(cellsAre(frame, 1, 1, kScreenColumns, cell('A', 7, 0))) << c.what;
    for (int row = 2; row <= 23; ++row) {
      EXPECT_TRUE(cellsAre(frame, row, 1, kScreenColumns, cell(static_cast<char>('A' + row), 7, 0)))
          << c.what << " row " << row;
    }
    const int written = static_cast<int>(c.row24.size());
    EXPECT_EQ(rowText(frame, 24, 1, written), c.row24) << c.what;
    for (int column = 1; column <= written; ++column) {
      EXPECT_EQ(frame.at(24, column).foreground, 5) << c.what;
      EXPECT_EQ(frame.at(24, column).background, 6) << c.what;
    }
    EXPECT_TRUE(cellsAre(frame, 24, written + 1, kScreenColumns, cell(' ', 5, 6))) << c.what;
    EXPECT_TRUE(cellsAre(frame, 25, 1, kScreenColumns, cell('#', 7, 0))) << c.what;
    EXPECT_EQ(frame.cursorRow, 24) << c.what;
    EXPECT_EQ(frame.cursorColumn, c.cursorColumn) << c.what;
  }
}

TEST(TextScreenTest, FormFeedBlanksTheWindowButNotRow25) {
  TextScreen screen;
  fillRows(screen);
  screen.moveTo(12, 30);
  screen.setColours(3, 5);
  screen.writeText("\fok");
  EXPECT_EQ(screen.frame().at(1, 1), cell('o', 3, 5));
  EXPECT_EQ(screen.frame().at(1, 2), cell('k', 3, 5));
  EXPECT_TRUE(cellsAre(screen.frame(), 1, 3, kScreenColumns, cell(' ', 3, 5)));
  for (int row = 2; row <= 24; ++row) {
    EXPECT_TRUE(cellsAre(screen.frame(), row, 1, kScreenColumns, cell(' ', 3, 5))) << row;
  }
  EXPECT_TRUE(cellsAre(screen.frame(), 25, 1, kScreenColumns, cell('#', 7, 0)));
  EXPECT_EQ(screen.frame().cursorRow, 1);
  EXPECT_EQ(screen.frame().cursorColumn, 3);
}

TEST(TextScreenTest, ClearPaintsAll25RowsInTheCurrentColours) {
  TextScreen screen;
  fillRows(screen);
  screen.setColours(14, 4);
  screen.clear();
  for (int row = 1; row <= kScreenRows; ++row) {
    EXPECT_TRUE(cellsAre(screen.frame(), row, 1, kScreenColumns, cell(' ', 14, 4))) << row;
  }
  EXPECT_EQ(screen.frame().cursorRow, 1);
  EXPECT_EQ(screen.frame().cursorColumn, 1);
}

// These need NumberText: a number is its text and one blank, written as one item.
TEST(TextScreenTest, ANumberIsItsTextAndOneBlankAsOneItem) {
  struct Case {
    int column;
    float value;
    std::string text;
    int row, startColumn;
  };
  const std::vector<Case> cases{
      {77, 10.0f, " 10 ", 5, 77}, {78, 10.0f, " 10 ", 6, 1}, {14, 3.0f, " 3 ", 5, 14}};
  for (const Case& c : cases) {
    TextScreen screen;
    screen.moveTo(5, c.column);
    screen.setColours(14, 4);
    screen.writeNumber(c.value);
    const std::string& text = c.text;
    const int last = c.startColumn + static_cast<int>(text.size()) - 1;
    EXPECT_EQ(rowText(screen.frame(), c.row, c.startColumn, last), text) << c.column;
    EXPECT_EQ(screen.frame().at(c.row, last), cell(' ', 14, 4)) << c.column;
    EXPECT_EQ(screen.frame().cursorColumn, last + 1) << c.column;
  }
}

// The test for text that cannot act on the display looks at eight bytes at a time; every byte
// value, at every place of texts of every length around a word's, must give the answer of the
// byte-by-byte rule.
TEST(TextScreenTest, PlainTextFindsEveryByteThatActsOnTheDisplay) {
  for (std::size_t length = 1; length <= 25; ++length) {
    for (const char background : {' ', '\0', '\x80', '\xff'}) {
      const std::string filler(length, background);
      ASSERT_TRUE(TextScreen::plainText(filler)) << length;
      for (std::size_t at = 0; at < length; ++at) {
        for (int byte = 0; byte < 256; ++byte) {
          std::string text = filler;
          text[at] = static_cast<char>(byte);
          ASSERT_EQ(TextScreen::plainText(text),
                    !TextScreen::actsOnDisplay(static_cast<unsigned char>(byte)))
              << "byte " << byte << " at " << at << " of " << length;
        }
      }
    }
  }
  EXPECT_TRUE(TextScreen::plainText(""));
}

}  // namespace
}  // namespace ratiomon
