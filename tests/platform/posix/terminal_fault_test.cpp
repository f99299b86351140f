// The terminal failing under a whole run: for every k, the k-th write to the terminal fails
// (an error, as on a hang-up, or a short count). Writing to the display has no failure of its
// own, so the run goes on exactly as without the fault and the terminal's modes come back.

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/contracts/stop_flag.h"
#include "platform/posix/terminal_display.h"
#include "platform/posix/terminal_session.h"
#include "run/checker_run.h"
#include "support/board_builder.h"
#include "support/pseudo_terminal.h"
#include "support/run_harness.h"
#include "support/time_allowed.h"
#include "support/vt_screen.h"
#include "support/write_faults.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::PseudoTerminal;
using testing::RunHarness;
using testing::WriteFaults;

// Time moves on by more than a frame interval at every look, so every record is a frame.
class SteppingClock final : public Clock {
 public:
  CalendarDate today() override { return {7, 4, 1996}; }
  std::int64_t milliseconds() override { return now += 40; }
  std::int64_t now = 0;
};

struct Outcome {
  int status;
  std::string board;
  std::string log;
  std::string shown;  // what reached the terminal
  bool modesBack;
  bool drained;  // everything sent reached the other side
};

Outcome runOnTerminal(long k, WriteFaults::Kind kind) {
  PseudoTerminal terminal;
  termios raw = terminal.modes();
  cfmakeraw(&raw);
  tcsetattr(terminal.terminal(), TCSANOW, &raw);
  const termios before = terminal.modes();

  // Drain the other side as a terminal emulator would, so no write ever waits, until the mark
  // written after the run comes through: the terminal keeps the order of its bytes, so then
  // everything the run sent has arrived.
  const std::string mark = "\x01end of the run\x01";
  std::string shown;
  std::thread drain([&] {
    char buffer[4096];
    const auto giveUp = testing::deadlineAfter(60);
    while (!shown.ends_with(mark) && std::chrono::steady_clock::now() < giveUp) {
      pollfd ready{terminal.master(), POLLIN, 0};
      if (poll(&ready, 1, 100) == 1) {
        const ssize_t got = read(terminal.master(), buffer, sizeof buffer);
        if (got > 0) {
          shown.append(buffer, static_cast<std::size_t>(got));
        }
      }
    }
  });

  RunHarness harness;
  harness.files.put("RATIOMON.CFG",
                    BoardBuilder::config("USERS.DAT", "NOTE", "10", "10", "20", "50"));
  harness.files.put("USERS.DAT", BoardBuilder::exampleBoard());
  SteppingClock clock;
  Outcome outcome{};
  {
    WriteFaults::arm(terminal.terminal(), k, kind);
    StopFlag stop;
    TerminalSession session(terminal.terminal(), terminal.terminal(), stop);
    TerminalDisplay display(terminal.terminal(), clock, stop);
    RunPlatform platform{harness.files,   display,       harness.keyboard,
                         harness.console, harness.clock, harness.stop};
    CheckerRun run(platform);
    outcome.status = run.run();
  }
  WriteFaults::disarm();
  const bool marked =
      write(terminal.terminal(), mark.data(), mark.size()) == static_cast<ssize_t>(mark.size());
  drain.join();
  outcome.drained = marked && shown.ends_with(mark);
  if (outcome.drained) {
    shown.resize(shown.size() - mark.size());
  }
  outcome.board = harness.files.get("USERS.DAT");
  outcome.log = harness.files.get("RATIOMON.LOG");
  outcome.shown = shown;
  outcome.modesBack = testing::sameModes(before, terminal.modes());
  return outcome;
}

TEST(TerminalFaultTest, AFailingTerminalNeverChangesTheRun) {
  const Outcome clean = runOnTerminal(0, WriteFaults::Kind::error);
  const long cleanWrites = WriteFaults::writes();
  ASSERT_TRUE(clean.drained);
  ASSERT_GT(cleanWrites, 5) << "a frame per record, and the hand-back";
  testing::VtScreen cleanScreen(25, 80);
  ASSERT_TRUE(cleanScreen.feed(clean.shown)) << cleanScreen.error();
  EXPECT_NE(cleanScreen.rowText(2).find(" 5 OF 5 "), std::string::npos) << "the last record shown";

  for (const WriteFaults::Kind kind : {WriteFaults::Kind::error, WriteFaults::Kind::shortCount}) {
    for (long k = 1; k <= cleanWrites; ++k) {
      SCOPED_TRACE((kind == WriteFaults::Kind::error ? "error at write " : "short write ") +
                   std::to_string(k));
      const Outcome faulty = runOnTerminal(k, kind);
      EXPECT_EQ(faulty.status, 0);
      EXPECT_EQ(faulty.board, clean.board);
      EXPECT_EQ(faulty.log, clean.log);
      EXPECT_TRUE(faulty.modesBack);
      EXPECT_TRUE(faulty.drained);
      if (kind == WriteFaults::Kind::error) {
        // The display goes quiet for good; only the session's own reset may still be sent.
        EXPECT_LE(WriteFaults::writesAfterFault(), 1);
      } else {
        // A short count is only a slow terminal: everything still arrives.
        EXPECT_EQ(faulty.shown, clean.shown);
      }
    }
  }
}

}  // namespace
}  // namespace ratiomon
