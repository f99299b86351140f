#include "platform/windows/console_session.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/contracts/stop_flag.h"
#include "platform/windows/windows_stream_keyboard.h"

namespace ratiomon {
namespace {

TEST(ConsoleSessionTest, CtrlCAndCtrlBreakRaiseTheStopFlagItWasHanded) {
  for (const DWORD event : {DWORD{CTRL_C_EVENT}, DWORD{CTRL_BREAK_EVENT}}) {
    StopFlag stop;
    ConsoleSession session(stop);
    EXPECT_TRUE(ConsoleSession::onControl(event)) << "handled: the process is not ended";
    EXPECT_TRUE(stop.raised());
  }
}

// Closing the window, logoff and shutdown end the process as soon as the handler returns, so
// it returns only once the session is over (how long it holds is ControlResponse's test).
TEST(ConsoleSessionTest, CloseLogoffAndShutdownReturnOnceTheSessionHasEnded) {
  for (const DWORD event :
       {DWORD{CTRL_CLOSE_EVENT}, DWORD{CTRL_LOGOFF_EVENT}, DWORD{CTRL_SHUTDOWN_EVENT}}) {
    StopFlag stop;
    std::atomic<bool> returned{false};
    std::thread handler;
    {
      ConsoleSession session(stop);
      handler = std::thread([&] {
        EXPECT_TRUE(ConsoleSession::onControl(event));
        returned = true;
      });
      while (!stop.raised()) {
        ::Sleep(1);
      }
    }
    handler.join();
    EXPECT_TRUE(returned) << "event " << event;
  }
}

TEST(ConsoleSessionTest, OtherEventsAreNotHandledAndOneSessionAtATime) {
  StopFlag stop;
  ConsoleSession session(stop);
  EXPECT_FALSE(ConsoleSession::onControl(0x1234));
  EXPECT_FALSE(stop.raised());
  EXPECT_THROW(ConsoleSession second(stop), std::logic_error);
}

// Under CTest standard input and output are pipes or files, never the console.
TEST(ConsoleSessionTest, StandardHandlesThatAreNotTheConsole) {
  StopFlag stop;
  ConsoleSession session(stop);
  EXPECT_FALSE(session.inputIsConsole());
  EXPECT_FALSE(session.outputIsConsole());
}

// Standard input from a pipe whose writer writes nothing: Ctrl-C, on the handler's own thread
// as Windows delivers it, ends the read that waits for the next key.
TEST(ConsoleSessionTest, CtrlCEndsAReadBlockedOnAPipe) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  StopFlag stop;
  {
    ConsoleSession session(stop);
    WindowsStreamKeyboard keyboard(readEnd, stop, ConsoleSession::redirectedRead());
    std::thread control([] {
      while (!ConsoleSession::redirectedRead().inProgress()) {
        ::Sleep(1);
      }
      ConsoleSession::onControl(CTRL_C_EVENT);
    });
    // Should the read not end, a byte ends it after a while, and the test fails instead of
    // hanging.
    const HANDLE readEnded = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread watchdog([readEnded, writeEnd] {
      if (::WaitForSingleObject(readEnded, 10000) == WAIT_TIMEOUT) {
        DWORD put = 0;
        ::WriteFile(writeEnd, "w", 1, &put, nullptr);
      }
    });
    EXPECT_EQ(keyboard.readKey(), "") << "the read ended by the stop, not by a byte";
    ::SetEvent(readEnded);
    watchdog.join();
    ::CloseHandle(readEnded);
    control.join();
    EXPECT_TRUE(stop.raised());
    EXPECT_FALSE(ConsoleSession::redirectedRead().inProgress());
    EXPECT_EQ(keyboard.readKey(), "") << "no read is begun once the stop is raised";
  }
  // The input is still there for whoever reads it next.
  DWORD put = 0;
  ASSERT_TRUE(::WriteFile(writeEnd, "k", 1, &put, nullptr));
  char byte = 0;
  DWORD got = 0;
  EXPECT_TRUE(::ReadFile(readEnd, &byte, 1, &got, nullptr));
  EXPECT_EQ(byte, 'k');
  ::CloseHandle(writeEnd);
  ::CloseHandle(readEnd);
}

}  // namespace
}  // namespace ratiomon
