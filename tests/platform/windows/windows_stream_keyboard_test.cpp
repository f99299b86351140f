#include "platform/windows/windows_stream_keyboard.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/contracts/stop_flag.h"
#include "platform/windows/redirected_read.h"

namespace ratiomon {
namespace {

// Standard input from a pipe: one byte a key, the writer's end is the end of the keys.
TEST(WindowsStreamKeyboardTest, OneBytePerReadAndNoKeyAfterTheEnd) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  DWORD put = 0;
  ASSERT_TRUE(::WriteFile(writeEnd, "a\x1b\0", 3, &put, nullptr));
  ::CloseHandle(writeEnd);
  StopFlag stop;
  RedirectedRead read;
  WindowsStreamKeyboard keyboard(readEnd, stop, read);
  EXPECT_EQ(keyboard.readKey(), "a");
  EXPECT_EQ(keyboard.readKey(), "\x1b");
  EXPECT_EQ(keyboard.readKey(), std::string(1, '\0')) << "a byte 0 is the run's to reject";
  EXPECT_EQ(keyboard.readKey(), "");
  EXPECT_EQ(keyboard.readKey(), "");
  ::CloseHandle(readEnd);
}

// A stop raised before the read: no read is begun, and the byte waits for whoever comes next.
TEST(WindowsStreamKeyboardTest, AStopRaisedFirstBeginsNoRead) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  DWORD put = 0;
  ASSERT_TRUE(::WriteFile(writeEnd, "q", 1, &put, nullptr));
  StopFlag stop;
  RedirectedRead read;
  WindowsStreamKeyboard keyboard(readEnd, stop, read);
  stop.raise();
  EXPECT_EQ(keyboard.readKey(), "");
  EXPECT_FALSE(read.inProgress());
  char byte = 0;
  DWORD got = 0;
  EXPECT_TRUE(::ReadFile(readEnd, &byte, 1, &got, nullptr));
  EXPECT_EQ(byte, 'q');
  ::CloseHandle(writeEnd);
  ::CloseHandle(readEnd);
}

TEST(WindowsStreamKeyboardTest, NoStandardInputIsNoKey) {
  for (const HANDLE missing : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
    StopFlag stop;
    RedirectedRead read;
    WindowsStreamKeyboard keyboard(missing, stop, read);
    EXPECT_EQ(keyboard.readKey(), "");
  }
}

}  // namespace
}  // namespace ratiomon
