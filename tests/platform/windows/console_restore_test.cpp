// The console's input mode and cursor come back on every way out of a run: the end of the
// session, exit() without unwinding, and abort(). The test takes a console of its own (CTest
// gives it none) and makes it the standard handles, as a run started in a console window has
// them; the ways out that end the process are taken by a child on the same console.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "platform/contracts/stop_flag.h"
#include "platform/windows/console_session.h"

namespace ratiomon {
namespace {

struct ConsoleState {
  DWORD inputMode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  friend bool operator==(const ConsoleState& a, const ConsoleState& b) {
    return a.inputMode == b.inputMode && a.cursor.dwSize == b.cursor.dwSize &&
           (a.cursor.bVisible != 0) == (b.cursor.bVisible != 0);
  }
};

// Whether standard input and output are a console. A process without one may take a new one
// where the system can make it.
bool onAConsole() {
  DWORD mode = 0;
  if (::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode)) {
    return true;
  }
  ::FreeConsole();
  if (!::AllocConsole()) {
    return false;
  }
  return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0 &&
         ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

ConsoleState now() {
  ConsoleState state;
  ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &state.inputMode);
  ::GetConsoleCursorInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &state.cursor);
  return state;
}

// What a run does to the console besides the session's input mode: the display hides the
// cursor.
void hideTheCursor(ConsoleSession& session) {
  ASSERT_TRUE(session.inputIsConsole());
  CONSOLE_CURSOR_INFO hidden = session.cursor();
  hidden.bVisible = FALSE;
  ::SetConsoleCursorInfo(session.output(), &hidden);
}

class ConsoleRestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onAConsole()) {
      GTEST_SKIP() << "no console to be had";
    }
    // Something the session changes, so that giving it back shows.
    ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE),
                     ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    before_ = now();
  }
  ConsoleState before_;
};

TEST_F(ConsoleRestoreTest, TheSessionChangesTheModeAndGivesItBackAtItsEnd) {
  {
    StopFlag stop;
    ConsoleSession session(stop);
    hideTheCursor(session);
    EXPECT_FALSE(now() == before_) << "the session took the console";
  }
  EXPECT_TRUE(now() == before_);
}

TEST_F(ConsoleRestoreTest, ExitWithoutUnwindingGivesTheConsoleBack) {
  EXPECT_EXIT(
      {
        StopFlag stop;
        alignas(ConsoleSession) static unsigned char storage[sizeof(ConsoleSession)];
        auto* session = new (storage) ConsoleSession(stop);
        hideTheCursor(*session);
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_TRUE(now() == before_);
}

TEST_F(ConsoleRestoreTest, AbortGivesTheConsoleBack) {
  EXPECT_EXIT(
      {
        StopFlag stop;
        ConsoleSession session(stop);
        hideTheCursor(session);
        std::abort();
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_TRUE(now() == before_);
}

}  // namespace
}  // namespace ratiomon
