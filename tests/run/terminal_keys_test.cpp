// Keys, signals and the terminal's modes, with the built program on tmux at 80 by 25. Keys are
// typed ahead, before the program starts, so which record takes which key is certain.

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "files/record_layout.h"
#include "support/board_builder.h"
#include "support/held_pipe.h"
#include "support/large_board.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

namespace ratiomon {
namespace {

using testing::TempDir;
using testing::TmuxTerminal;

// The program between two readings of the terminal's modes, after a pause in which the test
// types its `keys` keys. They wait in the terminal's line buffer until the program takes the
// terminal, so no key may be one the line discipline edits with (Backspace, Ctrl-U).
std::string wrapped(int keys = 0) {
  return "stty -g > stty.before; sleep 0.5; sh -c 'echo $$ > pid; exec " +
         testing::programAfterKeys(keys) + "'; status=$?; stty -g > stty.after; (exit $status)";
}

// Waits for the run to end. ratiomon.exe started alone under wine has a console of its own, as
// Explorer gives it, and keeps its final screen until a key answers its prompt.
int waitForTheEnd(TmuxTerminal& terminal) {
  if (!testing::programIsWindows()) {
    return terminal.waitForExit();
  }
  int prompted = 0;
  const int status = terminal.waitForExitAnswering(testing::kClosingPrompt, &prompted);
  EXPECT_NE(prompted, 0) << "a console of its own keeps the final screen";
  return status;
}

std::string screenText(TmuxTerminal& terminal) {
  std::string text;
  for (const std::string& line : terminal.lines()) {
    text += line + "\n";
  }
  return text;
}

class TerminalKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxTerminal::available()) {
      GTEST_SKIP() << "tmux is not installed";
    }
  }
};

TEST_F(TerminalKeysTest, KeysAreTakenOnePerRecordAndOnlyEscapeStops) {
  struct Case {
    std::vector<std::string> keys;
    const char* lastRecord;
  };
  const Case cases[] = {
      {{"Escape"}, "RECORD #:    1 OF 20"},
      {{"a", "Enter", "Escape"}, "RECORD #:    3 OF 20"},
      {{"Up", "F1", "Tab", "Escape"}, "RECORD #:    4 OF 20"},
      {{"Up", "F1", "F12", "Home", "PageDown"}, "RECORD #:    20 OF 20"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    testing::BoardBuilder::copyDemo(dir.path());
    const std::string before = TempDir::read(dir.file("USERS.DAT"));
    TmuxTerminal terminal(wrapped(static_cast<int>(c.keys.size())), dir.path());
    terminal.sendKeys(c.keys);
    ASSERT_EQ(terminal.waitForExit(), 0);
    const std::string screen = screenText(terminal);
    EXPECT_NE(screen.find(c.lastRecord), std::string::npos) << screen;
    const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
    EXPECT_NE(log.find("TOTAL # OF UNLEECHES ----->"), std::string::npos) << log;
    EXPECT_EQ(TempDir::read(dir.file("stty.before")), TempDir::read(dir.file("stty.after")));
    const int shown = std::atoi(c.lastRecord + 13);
    EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")).substr(shown * RecordLength),
              before.substr(shown * RecordLength))
        << "records after the stop are untouched";
  }
}

TEST_F(TerminalKeysTest, EscapeStopsAWalkOverALargeBoardAtOnce) {
  TempDir dir;
  const std::string board = dir.file("USERS.DAT");
  const std::string before = testing::largeBoard(board, 20000, 3, 40, 40);
  TempDir::write(dir.file("RATIOMON.CFG"), "USERS.DAT\r\nNOTE\r\n10\r\n10\r\n20\r\n50\r\n");
  TmuxTerminal terminal(wrapped(1), dir.path());
  terminal.sendKeys({"Escape"});
  ASSERT_EQ(terminal.waitForExit(), 0);
  EXPECT_NE(screenText(terminal).find("RECORD #:    1 OF 20000"), std::string::npos);
  EXPECT_EQ(TempDir::read(board).substr(RecordLength), before.substr(RecordLength));
  EXPECT_NE(TempDir::read(dir.file("RATIOMON.LOG")).find("TOTAL # OF USERS ---------> 20000 "),
            std::string::npos);
}

TEST_F(TerminalKeysTest, TheModesComeBackAfterATrap) {
  TempDir dir;
  TmuxTerminal terminal(wrapped(), dir.path());
  ASSERT_EQ(waitForTheEnd(terminal), 1);
  EXPECT_NE(screenText(terminal).find("COULD NOT FIND 'RATIOMON.CFG'"), std::string::npos);
  EXPECT_EQ(TempDir::read(dir.file("stty.before")), TempDir::read(dir.file("stty.after")));
}

// A sparse board of the largest addressable size, whose zero records no rule changes, so the
// file stays sparse: a walk long enough to be interrupted. Walked to its end it ends in the
// run's trap, since the record after the last one cannot be addressed.
void writeLongBoard(const TempDir& dir) {
  const std::string board = dir.file("USERS.DAT");
  TempDir::write(board, "");
  ASSERT_EQ(truncate(board.c_str(), static_cast<off_t>(1835457) * static_cast<off_t>(RecordLength)),
            0);
  TempDir::write(dir.file("RATIOMON.CFG"), "USERS.DAT\r\nNOTE\r\n-1\r\n10\r\n20\r\n50\r\n");
}

// A long walk stopped in its middle: stopped before its end, with the summary written, the
// status screen left and the modes back; the shell saw `status`.
void expectStoppedInTheWalk(const TempDir& dir, TmuxTerminal& terminal, bool prompted,
                            int status = 0) {
  ASSERT_EQ(prompted ? waitForTheEnd(terminal) : terminal.waitForExit(), status);
  const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
  EXPECT_NE(log.find("TOTAL # OF USERS ---------> 1835457 "), std::string::npos) << log;
  const std::string screen = screenText(terminal);
  EXPECT_NE(screen.find("RECORD #:"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("RECORD #:    1835457 OF"), std::string::npos)
      << "the walk was stopped before its end";
  EXPECT_EQ(TempDir::read(dir.file("stty.before")), TempDir::read(dir.file("stty.after")));
}

// Escape typed while the walk is under way, not ahead of it: the terminal tells the program
// that a key came.
TEST_F(TerminalKeysTest, EscapeTypedDuringTheWalkStopsIt) {
  TempDir dir;
  writeLongBoard(dir);
  TmuxTerminal terminal(wrapped(), dir.path());
  ASSERT_TRUE(terminal.waitForText("RECORD #:"));
  terminal.sendKeys({"x", "Escape"});
  expectStoppedInTheWalk(dir, terminal, true);
}

// SIGTERM in the middle of a long walk. Windows has no signals: its console's Ctrl-C is the
// request to stop.
TEST_F(TerminalKeysTest, TerminationStopsTheWalkWithTheSummaryAndTheModesBack) {
  TempDir dir;
  writeLongBoard(dir);
  TmuxTerminal terminal(wrapped(), dir.path());
  ASSERT_TRUE(terminal.waitForText("RECORD #:"));
  if (testing::programIsWindows()) {
    terminal.sendKeys({"C-c"});
  } else {
    const pid_t pid = std::atoi(TempDir::read(dir.file("pid")).c_str());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
  }
  // A stop asked for is no reason to keep the screen: Ctrl-C ends the wait too. The shell
  // sees the stop: a process ended by SIGTERM, or Windows's status for Ctrl-C.
  expectStoppedInTheWalk(dir, terminal, false, testing::stoppedStatus(SIGTERM));
}

// A stop in the middle of the preview's log, its output waiting for the reader of a full pipe:
// Ctrl-C on Windows, SIGINT on Linux. The preview ends at once, as the stop ends a program,
// after a line on standard error that what it printed is cut short.
TEST_F(TerminalKeysTest, AStoppedPreviewSaysItsLogIsCutShort) {
  TempDir dir;
  TempDir::write(dir.file("RATIOMON.CFG"), "USERS.DAT\r\nNOTE\r\n10\r\n10\r\n20\r\n50\r\n");
  TempDir::write(dir.file("USERS.DAT"), testing::BoardBuilder::leeches(2000));
  testing::HeldPipe output(dir.file("OUT.FIFO"));
  TmuxTerminal terminal(
      "sh -c 'echo $$ > pid; exec " + testing::previewBinary() + "' > OUT.FIFO 2> ERR.TXT",
      dir.path());
  ASSERT_TRUE(output.waitUntilFull());
  if (testing::programIsWindows()) {
    terminal.sendKeys({"C-c"});
  } else {
    const pid_t pid = std::atoi(TempDir::read(dir.file("pid")).c_str());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGINT), 0);
  }
  EXPECT_EQ(terminal.waitForExit(), testing::stoppedStatus(SIGINT));
  EXPECT_EQ(TempDir::read(dir.file("ERR.TXT")),
            testing::programText(
                "ratiomon-preview: stopped before it was done: the log on standard output is cut "
                "short, or missing, so it is not the RATIOMON.LOG a run would write, and warnings "
                "may be missing too\n"));
  const std::string cut = output.drain();
  const std::string whole =
      testing::ProgramRun{testing::previewBinary(), {}, dir.path()}.run().output;
  EXPECT_GE(cut.size(), static_cast<std::size_t>(testing::HeldPipe::kCapacity));
  EXPECT_GT(whole.size(), cut.size());
  EXPECT_EQ(whole.compare(0, cut.size(), cut), 0) << "the log cut short";
}

}  // namespace
}  // namespace ratiomon
