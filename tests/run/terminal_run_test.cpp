// The built program on a real terminal emulator: tmux, detached, at 80 by 25. What tmux shows
// is compared cell by cell with what the screen model says for the same files.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/codecs/cp437.h"
#include "support/board_builder.h"
#include "support/large_board.h"
#include "support/program_run.h"
#include "support/run_harness.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

namespace ratiomon {
namespace {

using testing::RunHarness;
using testing::TempDir;
using testing::TmuxTerminal;

// The ANSI colour a PC colour is shown in: bits 0 and 2 trade places.
int ansiColour(int pc) {
  return (pc & 0b1010) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

// Whether a cell shows a PC colour. Wine's console shows the console's default pair, light grey
// on black, in the terminal's default colours rather than naming them.
bool sameColour(int shown, int pc, int consoleDefault) {
  return shown == ansiColour(pc) ||
         (testing::programIsWindows() && shown == -1 && pc == consoleDefault);
}

// The final frame of the same run, done in memory.
ScreenFrame modelOf(const TempDir& dir) {
  RunHarness harness;
  for (const char* name : {"USERS.DAT", "RATIOMON.CFG"}) {
    if (TempDir::exists(dir.file(name))) {
      harness.files.put(name, TempDir::read(dir.file(name)));
    }
  }
  harness.run();
  return harness.display.last;
}

// Waits for the run to end and returns its status. ratiomon.exe under wine has a console of its
// own (nothing else is attached to it, as when Explorer starts it), so it keeps its final screen
// until a key is pressed, with its prompt on `promptRow`, the row below what the run left; the
// key ends the wait and gives that row back. With `keysInFlight` a key the test typed before
// may still arrive and end the wait before it is seen.
int waitForTheEnd(TmuxTerminal& terminal, int promptRow, bool keysInFlight = false) {
  if (!testing::programIsWindows()) {
    return terminal.waitForExit();
  }
  int prompted = 0;
  const int status = terminal.waitForExitAnswering(testing::kClosingPrompt, &prompted);
  if (prompted != 0 || !keysInFlight) {
    EXPECT_EQ(prompted, promptRow) << "the prompt stands below what the run left";
  }
  return status;
}

// Runs ratiomon in the folder under tmux to its end and returns the 25 rows it left, with the
// line the shell printed on after it (the exit status, where its prompt would be) blanked.
std::vector<std::vector<TmuxTerminal::Cell>> finalScreen(const TempDir& dir, int promptRow,
                                                         int* status) {
  TmuxTerminal terminal(testing::ratiomonBinary(), dir.path());
  *status = waitForTheEnd(terminal, promptRow);
  auto rows = terminal.capture();
  EXPECT_EQ(rows[promptRow - 1][0].glyph, "E") << "the shell goes on below what the run left";
  EXPECT_EQ(terminal.tmux("display-message -p -t run '#{history_size}'"), "0\n")
      << "nothing scrolled away";
  for (int column = 0; column < 6; ++column) {
    rows[promptRow - 1][column].glyph.assign(1, ' ');  // GCC 12 warns wrongly on = " " here
  }
  return rows;
}

void expectScreenEquals(const std::vector<std::vector<TmuxTerminal::Cell>>& shown,
                        const ScreenFrame& model) {
  int mismatches = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ScreenCell& cell = model.at(row, column);
      const TmuxTerminal::Cell& seen = shown[row - 1][column - 1];
      const std::string glyph(Cp437::glyph(cell.byte));
      if (seen.glyph != glyph || !sameColour(seen.foreground, cell.foreground, 7) ||
          !sameColour(seen.background, cell.background, 0)) {
        if (++mismatches <= 5) {
          ADD_FAILURE() << "row " << row << " column " << column << ": shown '" << seen.glyph
                        << "' " << seen.foreground << "/" << seen.background << ", model '" << glyph
                        << "' " << ansiColour(cell.foreground) << "/"
                        << ansiColour(cell.background);
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

class TerminalRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxTerminal::available()) {
      GTEST_SKIP() << "tmux is not installed";
    }
  }
};

TEST_F(TerminalRunTest, TheDemoBoardIsShownAsTheModelSays) {
  TempDir dir;
  testing::BoardBuilder::copyDemo(dir.path());
  TempDir model;
  testing::BoardBuilder::copyDemo(model.path());
  int status = -1;
  auto shown = finalScreen(dir, 25, &status);
  EXPECT_EQ(status, 0);
  const ScreenFrame expected = modelOf(model);
  // The shell's "EXIT=0" stands on row 25 in the terminal's own colours.
  for (int column = 0; column < 6; ++column) {
    shown[24][column].foreground = ansiColour(expected.at(25, column + 1).foreground);
    shown[24][column].background = ansiColour(expected.at(25, column + 1).background);
  }
  expectScreenEquals(shown, expected);
  // Spot checks in the operator's terms: labels bright white on blue, values yellow on red.
  EXPECT_EQ(shown[1][1].glyph, "R");
  EXPECT_EQ(shown[1][1].foreground, 15);
  EXPECT_EQ(shown[1][1].background, 4);
  EXPECT_EQ(shown[1][14].glyph, "2");
  EXPECT_EQ(shown[1][14].foreground, 11);
  EXPECT_EQ(shown[1][14].background, 1);
}

// Runs a run in `dir` that ends in a trap message, and returns the screen it left once it was
// seen to end with status 1 and to match the in-memory run over the files in `model`. The
// shell's line on row 2, below the message, was blanked; its cells keep the colours the run
// left there, `foreground` on `background`.
std::vector<std::vector<TmuxTerminal::Cell>> trapScreen(const TempDir& dir, const TempDir& model,
                                                        int foreground, int background) {
  int status = -1;
  auto shown = finalScreen(dir, 2, &status);
  EXPECT_EQ(status, 1);
  for (int column = 0; column < 6; ++column) {
    shown[1][column].foreground = foreground;
    shown[1][column].background = background;
  }
  expectScreenEquals(shown, modelOf(model));
  return shown;
}

TEST_F(TerminalRunTest, TheConfigurationMessageStandsOnAClearedScreen) {
  TempDir dir;
  const auto shown = trapScreen(dir, dir, 7, 0);
  std::string row1;
  for (const auto& cell : shown[0]) {
    row1 += cell.glyph;
  }
  EXPECT_EQ(row1.substr(0, 53), "COULD NOT FIND 'RATIOMON.CFG' IN CURRENT DIRECTORY...");
}

// A leech level no record can hold, below the other two so that no order of the levels is
// warned of below the screen: the first leech, after the exempt sysop was shown, stops the run.
TEST_F(TerminalRunTest, AFailureAfterARecordTurnsTheWholeScreenRed) {
  TempDir dir;
  testing::BoardBuilder::copyDemo(dir.path());
  TempDir::write(dir.file("RATIOMON.CFG"),
                 "USERS.DAT\r\nUPLOAD TO RAISE YOUR ACCESS\r\n10\r\n-40000\r\n20\r\n50\r\n");
  TempDir model;
  TempDir::write(model.file("USERS.DAT"), TempDir::read(dir.file("USERS.DAT")));
  TempDir::write(model.file("RATIOMON.CFG"), TempDir::read(dir.file("RATIOMON.CFG")));
  const auto shown = trapScreen(dir, model, 11, 1);
  for (const auto& row : shown) {
    for (const auto& cell : row) {
      ASSERT_EQ(cell.background, 1) << "red everywhere";
    }
  }
}

// A terminal smaller than the screen shows its top left part, nothing outside it, and hears
// at the end what it lacked. The last row it shows is its own last row, so handing the
// terminal back scrolls it by one line: the prompt comes below what the run left.
TEST_F(TerminalRunTest, ASmallTerminalShowsTheTopLeftAndIsToldWhatItLacked) {
  TempDir dir;
  testing::BoardBuilder::copyDemo(dir.path());
  TempDir model;
  testing::BoardBuilder::copyDemo(model.path());
  TmuxTerminal terminal(testing::ratiomonBinary() + " 2>SMALL.ERR", dir.path(), 60, 20);
  EXPECT_EQ(waitForTheEnd(terminal, 20), 3) << "the small window is a warning";
  const auto shown = terminal.capture();
  const ScreenFrame expected = modelOf(model);
  int mismatches = 0;
  for (int row = 1; row <= 19; ++row) {
    for (int column = 1; column <= 60; ++column) {
      const ScreenCell& cell = expected.at(row + 1, column);
      const TmuxTerminal::Cell& seen = shown[row - 1][column - 1];
      if (seen.glyph != Cp437::glyph(cell.byte) ||
          !sameColour(seen.foreground, cell.foreground, 7) ||
          !sameColour(seen.background, cell.background, 0)) {
        if (++mismatches <= 5) {
          ADD_FAILURE() << "row " << row << " column " << column << ": shown '" << seen.glyph
                        << "', model '" << Cp437::glyph(cell.byte) << "'";
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(shown[19][0].glyph + shown[19][1].glyph + shown[19][2].glyph, "EXI");
  EXPECT_EQ(terminal.tmux("display-message -p -t run '#{history_size}'"), "1\n");
  // Each system's sysop is told in the words of that system.
  const std::string window = testing::programIsWindows() ? "console window" : "terminal";
  EXPECT_EQ(TempDir::read(dir.file("SMALL.ERR")),
            testing::programText("ratiomon: the status screen needs a " + window +
                                 " of at least 80x25; this one had 60x20, so part of the screen "
                                 "was cut off\n"));
}

// Escape typed while the program starts. A console on a terminal (wine's) echoed such a key
// into the first frame while the terminal was still its line discipline's, which wrapped a row
// and scrolled the window of exactly 25 rows by one under the rows drawn before it: every label
// above the echo stood a row above its value. The echo lands inside the frame only some of the
// times, so the run is repeated.
TEST_F(TerminalRunTest, AnEarlyEscapeLeavesEveryLabelWhereItWasDrawn) {
  TempDir dir;
  testing::largeBoard(dir.file("USERS.DAT"), 20000, 5, 10, 10);
  TempDir::write(dir.file("RATIOMON.CFG"),
                 TempDir::read(std::string(RATIOMON_SOURCE_DIR) + "/demo/RATIOMON.CFG"));
  TempDir model;
  testing::BoardBuilder::copyDemo(model.path());
  // The labels are the template's cells, white on blue; the values between them differ from
  // the demo board's.
  const ScreenFrame labels = modelOf(model);
  for (int attempt = 1; attempt <= 8; ++attempt) {
    TmuxTerminal terminal(testing::ratiomonBinary(), dir.path());
    for (int typed = 0; typed < 200; ++typed) {
      terminal.sendKeys({"Escape"});
      if (terminal.lines()[1].find(" OF ") != std::string::npos) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const int status = waitForTheEnd(terminal, 25, true);
    std::string screen;
    for (const std::string& line : terminal.lines()) {
      screen += line + "\n";
    }
    ASSERT_EQ(status, 0) << "attempt " << attempt << "\n" << screen;
    const auto shown = terminal.capture();
    int misplaced = 0;
    for (int row = 1; row <= 24; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const ScreenCell& cell = labels.at(row, column);
        if (cell.background == 1 && cell.byte != ' ' &&
            shown[row - 1][column - 1].glyph != Cp437::glyph(cell.byte)) {
          if (++misplaced <= 3) {
            ADD_FAILURE() << "attempt " << attempt << ", row " << row << " column " << column
                          << ": shown '" << shown[row - 1][column - 1].glyph << "', label '"
                          << Cp437::glyph(cell.byte) << "'";
          }
        }
      }
    }
    ASSERT_EQ(misplaced, 0) << screen;
    EXPECT_NE(terminal.lines()[1].find(" RECORD #:"), std::string::npos)
        << "the record number stands beside its label";
  }
}

}  // namespace
}  // namespace ratiomon
