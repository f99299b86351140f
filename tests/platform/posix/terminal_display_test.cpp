#include "platform/posix/terminal_display.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>

#include "platform/codecs/cp437.h"
#include "platform/contracts/stop_flag.h"
#include "platform/posix/terminal_events.h"
#include "support/pseudo_terminal.h"
#include "support/vt_screen.h"

namespace ratiomon {
namespace {

// Never raised: these displays are cut off by write errors alone.
const StopFlag stop;

using testing::VtScreen;

class FakeClock final : public Clock {
 public:
  CalendarDate today() override { return {}; }
  std::int64_t milliseconds() override { return now; }
  std::int64_t now = 1000;
};

// A pseudo-terminal in raw mode: the display writes to the slave side, the test reads what
// arrived on the master side.
class Pty {
 public:
  explicit Pty(TerminalSize size) {
    winsize window{static_cast<unsigned short>(size.rows),
                   static_cast<unsigned short>(size.columns), 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &window) != 0) {
      ADD_FAILURE() << "openpty failed";
      return;
    }
    termios modes{};
    tcgetattr(slave_, &modes);
    cfmakeraw(&modes);
    tcsetattr(slave_, TCSANOW, &modes);
  }
  ~Pty() {
    closeMaster();
    if (slave_ >= 0) {
      close(slave_);
    }
  }

  int slave() const { return slave_; }

  void resize(TerminalSize size) {
    winsize window{static_cast<unsigned short>(size.rows),
                   static_cast<unsigned short>(size.columns), 0, 0};
    ioctl(master_, TIOCSWINSZ, &window);
  }

  // The terminal hangs up: writes on the slave side fail from now on.
  void closeMaster() {
    if (master_ >= 0) {
      close(master_);
      master_ = -1;
    }
  }

  // Everything written since the last call: the pty passes bytes on a moment after they are
  // written, so this reads up to a mark written after them.
  std::string take() { return testing::writtenSoFar(master_, slave_); }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// A status-like screen whose record number is `n`, so each frame differs from the last.
ScreenFrame numberedFrame(int n) {
  ScreenFrame frame;
  for (ScreenCell& cell : frame.cells) {
    cell = ScreenCell{' ', 15, 1};
  }
  const std::string text = "RECORD #: " + std::to_string(n);
  for (std::size_t i = 0; i < text.size(); ++i) {
    frame.at(2, 2 + static_cast<int>(i)) = ScreenCell{static_cast<std::uint8_t>(text[i]), 14, 4};
  }
  frame.at(25, 80).byte = '*';  // the whole display is in use
  frame.cursorRow = 3;
  frame.cursorColumn = 1;
  return frame;
}

std::string shownText(const VtScreen& screen) {
  return screen.rowText(2).substr(0, 20);
}
std::string modelText(const ScreenFrame& frame) {
  std::string text;
  for (int column = 1; column <= 20; ++column) {
    text += Cp437::glyph(frame.at(2, column).byte);
  }
  return text;
}

class TerminalDisplayTest : public ::testing::Test {
 protected:
  // A repaint asked for by an earlier test must not leak into this one.
  void SetUp() override { TerminalEvents::takeRepaint(); }
};

TEST_F(TerminalDisplayTest, UpdatesAreCoalescedToTheFrameInterval) {
  enum class Call { update, flush };
  const struct {
    std::int64_t advance;  // milliseconds the clock moves first
    Call call;
    int frame;
    bool sent;
  } steps[] = {
      {0, Call::update, 1, true},    // the first frame goes out at once
      {0, Call::update, 2, false},   // the clock stands still: held back
      {0, Call::update, 3, false},   //
      {20, Call::update, 4, false},  // 20 ms after the last frame
      {0, Call::flush, 5, true},     // flush does not wait
      {20, Call::update, 6, false},  // 20 ms after the flush
      {13, Call::update, 7, true},   // 33 ms after it
      {40, Call::update, 8, true},   //
      {0, Call::update, 9, false},   //
  };
  FakeClock clock;
  Pty pty({25, 80});
  TerminalDisplay display(pty.slave(), clock, stop);
  VtScreen screen(25, 80);
  int shown = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE("frame " + std::to_string(step.frame));
    clock.now += step.advance;
    const ScreenFrame frame = numberedFrame(step.frame);
    if (step.call == Call::update) {
      display.update(frame);
    } else {
      display.flush(frame);
    }
    const std::string out = pty.take();
    EXPECT_EQ(!out.empty(), step.sent) << ::testing::PrintToString(out);
    ASSERT_TRUE(screen.feed(out)) << screen.error();
    if (step.sent) {
      shown = step.frame;
    }
    EXPECT_EQ(shownText(screen), modelText(numberedFrame(shown)));
  }
}

// The run asks before each record whether a frame would be shown now, and draws only then. A
// frame held back by the interval must not make every following record be drawn until the
// interval has passed: nobody sees those frames either.
TEST_F(TerminalDisplayTest, AFrameIsWantedOnlyOnceTheIntervalHasPassed) {
  enum class Call { wants, update };
  const struct {
    std::int64_t advance;
    Call call;
    bool wanted;  // what wantsFrame() answers, for Call::wants
  } steps[] = {
      {0, Call::wants, true},  // nothing shown yet
      {0, Call::update, false}, {0, Call::wants, false},  {10, Call::update, false},  // held back
      {0, Call::wants, false},                             // and no reason to draw the next record
      {12, Call::wants, false}, {10, Call::wants, false},  // 32 ms after the last frame
      {1, Call::wants, true},                              // 33 ms after it
      {0, Call::update, false},                            // sent, so the interval starts again
      {0, Call::wants, false},  {33, Call::wants, true},
  };
  FakeClock clock;
  Pty pty({25, 80});
  TerminalDisplay display(pty.slave(), clock, stop);
  int step = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE("step " + std::to_string(++step));
    clock.now += s.advance;
    if (s.call == Call::update) {
      display.update(numberedFrame(step));
    } else {
      EXPECT_EQ(display.wantsFrame(), s.wanted);
    }
  }
}

TEST_F(TerminalDisplayTest, ManyUpdatesWithoutTimeSendOneFrame) {
  FakeClock clock;
  Pty pty({25, 80});
  TerminalDisplay display(pty.slave(), clock, stop);
  for (int n = 1; n <= 500; ++n) {
    display.update(numberedFrame(n));
  }
  VtScreen screen(25, 80);
  ASSERT_TRUE(screen.feed(pty.take())) << screen.error();
  EXPECT_EQ(shownText(screen), modelText(numberedFrame(1)));
  display.flush(numberedFrame(500));
  const std::string change = pty.take();
  EXPECT_LT(change.size(), 40u) << "only the changed digits should be sent";
  ASSERT_TRUE(screen.feed(change)) << screen.error();
  EXPECT_EQ(shownText(screen), modelText(numberedFrame(500)));
}

// However the run ends, the terminal is handed back with the last frame on it and the
// prompt on a fresh line below it.
TEST_F(TerminalDisplayTest, ReleaseShowsTheLastFrameAndHandsTheTerminalBack) {
  enum class Ending { release, releaseFirstFrame, destroyed };
  for (const Ending ending : {Ending::release, Ending::releaseFirstFrame, Ending::destroyed}) {
    SCOPED_TRACE(static_cast<int>(ending));
    FakeClock clock;
    Pty pty({30, 80});
    VtScreen screen(30, 80);
    {
      TerminalDisplay display(pty.slave(), clock, stop);
      if (ending != Ending::releaseFirstFrame) {
        display.update(numberedFrame(1));
        display.update(numberedFrame(2));  // held back by the frame interval
      }
      if (ending != Ending::destroyed) {
        display.release(numberedFrame(2));
        ASSERT_TRUE(screen.feed(pty.take())) << screen.error();
        // Once released, nothing more is written.
        display.release(numberedFrame(3));
        clock.now += 1000;
        display.update(numberedFrame(4));
        display.flush(numberedFrame(5));
      }
    }
    ASSERT_TRUE(screen.feed(pty.take())) << screen.error();
    EXPECT_EQ(shownText(screen), modelText(numberedFrame(2)));
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_TRUE(screen.autowrap());
    EXPECT_EQ(screen.foreground(), VtScreen::kDefaultColour);
    EXPECT_EQ(screen.background(), VtScreen::kDefaultColour);
    EXPECT_EQ(screen.cursorRow(), 26);
    EXPECT_EQ(screen.cursorColumn(), 1);
  }
}

TEST_F(TerminalDisplayTest, RepaintsAtTheNewSizeWhenAsked) {
  FakeClock clock;
  Pty pty({25, 80});
  TerminalDisplay display(pty.slave(), clock, stop);
  display.flush(numberedFrame(1));
  VtScreen before(25, 80);
  ASSERT_TRUE(before.feed(pty.take())) << before.error();

  pty.resize({20, 60});
  TerminalEvents::requestRepaint();
  display.flush(numberedFrame(1));
  // The repaint stands on its own: a terminal of the new size that saw nothing else shows
  // the frame, and nothing is sent outside it.
  VtScreen after(20, 60);
  ASSERT_TRUE(after.feed(pty.take())) << after.error();
  EXPECT_EQ(shownText(after), modelText(numberedFrame(1)));
  EXPECT_FALSE(after.cursorVisible());
  EXPECT_FALSE(after.autowrap());
  EXPECT_EQ(after.at(20, 60).background, 4);  // PC blue
}

// A terminal that hangs up or a reader that goes away ends the showing, not the run.
// The window the last frame went to is what the operator is told about at the end: a screen
// clipped then, not one clipped only for a while before the window grew.
TEST_F(TerminalDisplayTest, TellsWhetherTheLastFrameWasClipped) {
  struct Case {
    const char* what;
    TerminalSize first;
    TerminalSize last;
    std::optional<Display::Window> clipped;
  };
  const Case cases[] = {
      {"80x25", {25, 80}, {25, 80}, std::nullopt},
      {"larger", {50, 132}, {50, 132}, std::nullopt},
      {"too few columns", {25, 79}, {25, 79}, Display::Window{79, 25}},
      {"too few rows", {24, 80}, {24, 80}, Display::Window{80, 24}},
      {"grown to fit before the end", {20, 60}, {25, 80}, std::nullopt},
      {"shrunk before the end", {25, 80}, {20, 60}, Display::Window{60, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeClock clock;
    Pty pty(c.first);
    TerminalDisplay display(pty.slave(), clock, stop);
    EXPECT_FALSE(display.clippedWindow().has_value()) << "nothing shown yet";
    display.update(numberedFrame(1));
    pty.resize(c.last);
    TerminalEvents::requestRepaint();
    display.release(numberedFrame(2));
    pty.take();
    const auto clipped = display.clippedWindow();
    ASSERT_EQ(clipped.has_value(), c.clipped.has_value());
    if (clipped) {
      EXPECT_EQ(clipped->columns, c.clipped->columns);
      EXPECT_EQ(clipped->rows, c.clipped->rows);
    }
  }
}

TEST_F(TerminalDisplayTest, StopsWritingAfterAWriteError) {
  const auto previousPipeHandler = std::signal(SIGPIPE, SIG_IGN);
  for (const bool usePty : {true, false}) {
    SCOPED_TRACE(usePty ? "pty hung up" : "pipe reader gone");
    Pty pty({25, 80});
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int fd = usePty ? pty.slave() : ends[1];
    if (usePty) {
      pty.closeMaster();
    } else {
      close(ends[0]);
    }
    int witness[2];
    ASSERT_EQ(pipe(witness), 0);
    fcntl(witness[0], F_SETFL, O_NONBLOCK);
    FakeClock clock;
    EXPECT_NO_THROW({
      TerminalDisplay display(fd, clock, stop);
      display.update(numberedFrame(1));
      // From now on anything written to the descriptor would reach the witness pipe.
      ASSERT_GE(dup2(witness[1], fd), 0);
      clock.now += 1000;
      display.update(numberedFrame(2));
      display.flush(numberedFrame(3));
      display.release(numberedFrame(4));
    });
    char byte;
    EXPECT_EQ(read(witness[0], &byte, 1), -1) << "wrote after the error";
    close(witness[0]);
    close(witness[1]);
    close(ends[1]);
    if (usePty) {
      close(ends[0]);
    }
  }
  std::signal(SIGPIPE, previousPipeHandler);
}

}  // namespace
}  // namespace ratiomon
