#include "platform/windows/closing_wait.h"

#include <gtest/gtest.h>

#include <string>

namespace ratiomon {
namespace {

// Only the first row is wanted; every other row breaks at least one of its conditions. The count
// must be exactly 1: with 0, the answer is not to wait.
TEST(ClosingWaitTest, WaitsOnlyInAConsoleOfItsOwnThatIsInputAndOutput) {
  struct Case {
    unsigned long processes;
    bool inputIsConsole;
    bool outputIsConsole;
    bool keyAwaited;
    bool wanted;
    const char* start;
  };
  const Case cases[] = {
      {1, true, true, false, true, "from Explorer: the window closes with the process"},
      {2, true, true, false, false, "from a command prompt: the window stays"},
      {3, true, true, false, false, "from a batch file run by a command prompt"},
      {1, false, true, false, false, "input redirected (< NUL): a scheduled start never waits"},
      {2, false, true, false, false, "redirected, from a command prompt"},
      {1, true, false, false, false, "output redirected: no screen to keep"},
      {1, true, true, true, false, "the failure report has already waited for its key"},
      {0, true, true, false, false, "the console cannot tell"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClosingWait::wanted(c.processes, c.inputIsConsole, c.outputIsConsole, c.keyAwaited),
              c.wanted)
        << c.start;
  }
}

// The clock moves only as the window waits.
class WaitingClock final : public Clock {
 public:
  CalendarDate today() override { return {}; }
  std::int64_t milliseconds() override { return now; }
  // Starts far above the 60,000 ms limit, so the limit has to be measured from the start of the
  // wait and not from zero.
  std::int64_t now = 1'000'000;
};

// A console window whose key comes at the `keyAt`-th look (never, for 0), and which raises the
// stop at the `stopAt`-th. Records in order: P (prompt shown), D (typed-ahead keys discarded),
// L (a look for a key), H (prompt hidden).
class ScriptedWindow final : public ClosingWait::Window {
 public:
  ScriptedWindow(WaitingClock& clock, StopFlag& stop, int keyAt, int stopAt)
      : clock_(clock), stop_(stop), keyAt_(keyAt), stopAt_(stopAt) {}

  void showPrompt(std::string_view prompt) override {
    trace += 'P';
    shown = prompt;
  }
  void hidePrompt() override { trace += 'H'; }
  void discardTypedAhead() override { trace += 'D'; }
  bool keyPressWithin(std::int64_t milliseconds) override {
    trace += 'L';
    EXPECT_GT(milliseconds, 0);
    EXPECT_LE(milliseconds, ClosingWait::kLookMilliseconds);
    // Counted before the comparisons, so the first look is 1 and a keyAt or stopAt of 0 never
    // matches.
    ++looks_;
    if (looks_ == stopAt_) {
      stop_.raise();
    }
    if (looks_ == keyAt_) {
      return true;
    }
    // A look without a key takes all the time it was given. Without this step the case with no key
    // would never reach its limit.
    clock_.now += milliseconds;
    waited += milliseconds;
    return false;
  }

  std::string trace;
  std::string shown;
  std::int64_t waited = 0;

 private:
  WaitingClock& clock_;
  StopFlag& stop_;
  int keyAt_;
  int stopAt_;
  int looks_ = 0;
};

// Each look lasts 100 ms: a key at the fourth look comes after three empty ones, 300 ms, and takes
// no time itself, while 600 empty looks make the limit of 60,000 ms. A stop raised during the
// third look still lets that look run out, hence 300 ms there too.
TEST(ClosingWaitTest, AKeyTheLimitOrAStopEndsTheWait) {
  struct Case {
    int keyAt;
    int stopAt;
    std::string trace;
    std::int64_t waited;
    const char* what;
  };
  const Case cases[] = {
      {1, 0, "PDLH", 0, "a key pressed at once"},
      {4, 0, "PDLLLLH", 300, "a key after three looks"},
      {0, 0, "PD" + std::string(600, 'L') + "H", 60'000, "no key: the limit ends it"},
      {0, 3, "PDLLLH", 300, "Ctrl-C or closing the window ends it"},
  };
  for (const Case& c : cases) {
    WaitingClock clock;
    StopFlag stop;
    ScriptedWindow window(clock, stop, c.keyAt, c.stopAt);
    ClosingWait::hold(window, clock, stop);
    EXPECT_EQ(window.trace, c.trace) << c.what;
    EXPECT_EQ(window.waited, c.waited) << c.what;
    EXPECT_EQ(window.shown, "Press any key to close this window.");
  }
}

// The run and the preview end through keep(): the window is prompted and held exactly when the
// ending calls for it, and left untouched otherwise. The preview's failure report never waits
// for a key, so its endings are those with keyAwaited false.
TEST(ClosingWaitTest, KeepHoldsTheWindowOnlyForAnEndingThatWantsIt) {
  struct Case {
    ClosingWait::Ending ending;
    bool held;
    const char* start;
  };
  const Case cases[] = {
      {{1, true, true, false}, true, "the preview or the run double-clicked in Explorer"},
      {{2, true, true, false}, false, "typed at a command prompt"},
      {{1, false, true, false}, false, "a console of its own, input from NUL"},
      {{1, true, false, false}, false, "a console of its own, the log sent to a file or a pipe"},
      {{1, true, true, true}, false, "the run's failure report waited for its key"},
      {{0, true, true, false}, false, "the console cannot tell"},
  };
  for (const Case& c : cases) {
    WaitingClock clock;
    StopFlag stop;
    ScriptedWindow window(clock, stop, 2, 0);
    EXPECT_EQ(ClosingWait::keep(c.ending, window, clock, stop), c.held) << c.start;
    EXPECT_EQ(window.trace, c.held ? "PDLLH" : "") << c.start;
    EXPECT_EQ(window.shown, c.held ? "Press any key to close this window." : "") << c.start;
  }
}

// The stop is tested before the first look, so the trace has no L, yet the prompt is still shown
// and hidden again.
TEST(ClosingWaitTest, AStopRaisedBeforeMeansNoWait) {
  WaitingClock clock;
  StopFlag stop;
  stop.raise();
  ScriptedWindow window(clock, stop, 0, 0);
  ClosingWait::hold(window, clock, stop);
  EXPECT_EQ(window.trace, "PDH");
}

}  // namespace
}  // namespace ratiomon
