// The built program on a real terminal emulator: tmux, detached, at 80 by 25. What tmux shows
// is compared cell by cell with what the screen model says for the same files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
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
int ansiColour(int pc) { return (pc & 0b1010) | ((pc & 1) << 2) | ((pc & 4) >> 2); }

void copyDemo(const TempDir& dir) {
  for (const char* name : {"USERS.DAT", "RATIOMON.CFG"}) {
    TempDir::write(dir.file(name), TempDir::read(testing::sourcePath("demo/") + name));
  }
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

// Runs ratiomon in the folder under tmux to its end and returns the 25 rows it left. On exit
// the program puts the prompt on the line below the display, which scrolls a 25-row terminal
// by one: the display's first row is then the last line of tmux's history.
std::vector<std::vector<TmuxTerminal::Cell>> finalScreen(const TempDir& dir, int* status) {
  TmuxTerminal terminal(testing::ratiomonBinary(), dir.path());
  *status = terminal.waitForExit();
  auto rows = terminal.captureFrom(-1, 23);
  const auto visible = terminal.capture();
  EXPECT_EQ(visible[24][0].glyph, " ") << "the line below the display is left for the prompt";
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
      if (seen.glyph != glyph || seen.foreground != ansiColour(cell.foreground) ||
          seen.background != ansiColour(cell.background)) {
        if (++mismatches <= 5) {
          ADD_FAILURE() << "row " << row << " column " << column << ": shown '" << seen.glyph
                        << "' " << seen.foreground << "/" << seen.background << ", model '"
                        << glyph << "' " << ansiColour(cell.foreground) << "/"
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
  copyDemo(dir);
  TempDir model;
  copyDemo(model);
  int status = -1;
  const auto shown = finalScreen(dir, &status);
  EXPECT_EQ(status, 0);
  const ScreenFrame expected = modelOf(model);
  expectScreenEquals(shown, expected);
  // Spot checks in the operator's terms: labels bright white on blue, values yellow on red.
  EXPECT_EQ(shown[1][1].glyph, "R");
  EXPECT_EQ(shown[1][1].foreground, 15);
  EXPECT_EQ(shown[1][1].background, 4);
  EXPECT_EQ(shown[1][14].glyph, "2");
  EXPECT_EQ(shown[1][14].foreground, 11);
  EXPECT_EQ(shown[1][14].background, 1);
}

TEST_F(TerminalRunTest, TheConfigurationMessageStandsOnAClearedScreen) {
  TempDir dir;
  int status = -1;
  const auto shown = finalScreen(dir, &status);
  EXPECT_EQ(status, 0);
  expectScreenEquals(shown, modelOf(dir));
  std::string row1;
  for (const auto& cell : shown[0]) {
    row1 += cell.glyph;
  }
  EXPECT_EQ(row1.substr(0, 53), "COULD NOT FIND 'RATIOMON.CFG' IN CURRENT DIRECTORY...");
}

TEST_F(TerminalRunTest, AFailureAfterARecordTurnsTheWholeScreenRed) {
  TempDir dir;
  copyDemo(dir);
  TempDir::write(dir.file("RATIOMON.CFG"),
                 "USERS.DAT\r\nUPLOAD TO RAISE YOUR ACCESS\r\n10\r\n40000\r\n20\r\n50\r\n");
  TempDir model;
  TempDir::write(model.file("USERS.DAT"), TempDir::read(dir.file("USERS.DAT")));
  TempDir::write(model.file("RATIOMON.CFG"), TempDir::read(dir.file("RATIOMON.CFG")));
  int status = -1;
  const auto shown = finalScreen(dir, &status);
  EXPECT_EQ(status, 0);
  expectScreenEquals(shown, modelOf(model));
  for (const auto& row : shown) {
    for (const auto& cell : row) {
      ASSERT_EQ(cell.background, 1) << "red everywhere";
    }
  }
}

}  // namespace
}  // namespace ratiomon
