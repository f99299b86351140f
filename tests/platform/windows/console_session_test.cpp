#include "platform/windows/console_session.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/windows/console_events.h"

namespace ratiomon {
namespace {

TEST(ConsoleSessionTest, CtrlCAndCtrlBreakAskTheWalkToStop) {
  for (const DWORD event : {DWORD{CTRL_C_EVENT}, DWORD{CTRL_BREAK_EVENT}}) {
    ConsoleSession session;
    EXPECT_FALSE(ConsoleEvents::stopRequested()) << "a session starts with no stop";
    EXPECT_TRUE(ConsoleSession::onControl(event)) << "handled: the process is not ended";
    EXPECT_TRUE(ConsoleEvents::stopRequested());
  }
}

// Closing the window, logoff and shutdown end the process as soon as the handler returns, so
// it returns only once the session is over: after the walk has stopped and the summary is out.
TEST(ConsoleSessionTest, CloseLogoffAndShutdownHoldTheProcessUntilTheSessionEnds) {
  for (const DWORD event :
       {DWORD{CTRL_CLOSE_EVENT}, DWORD{CTRL_LOGOFF_EVENT}, DWORD{CTRL_SHUTDOWN_EVENT}}) {
    std::atomic<bool> returned{false};
    std::thread handler;
    {
      ConsoleSession session;
      handler = std::thread([&] {
        EXPECT_TRUE(ConsoleSession::onControl(event));
        returned = true;
      });
      while (!ConsoleEvents::stopRequested()) {
        ::Sleep(1);
      }
      ::Sleep(200);
      EXPECT_FALSE(returned) << "event " << event << " returned while the session was live";
    }
    handler.join();
    EXPECT_TRUE(returned);
  }
}

TEST(ConsoleSessionTest, OtherEventsAreNotHandledAndOneSessionAtATime) {
  ConsoleSession session;
  EXPECT_FALSE(ConsoleSession::onControl(0x1234));
  EXPECT_FALSE(ConsoleEvents::stopRequested());
  EXPECT_THROW(ConsoleSession second, std::logic_error);
}

// Under CTest standard input and output are pipes or files, never the console.
TEST(ConsoleSessionTest, StandardHandlesThatAreNotTheConsole) {
  ConsoleSession session;
  EXPECT_FALSE(session.inputIsConsole());
  EXPECT_FALSE(session.outputIsConsole());
}

}  // namespace
}  // namespace ratiomon
