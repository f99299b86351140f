#include "platform/windows/stream_keyboard.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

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
  StreamKeyboard keyboard(readEnd);
  EXPECT_EQ(keyboard.readKey(), "a");
  EXPECT_EQ(keyboard.readKey(), "\x1b");
  EXPECT_EQ(keyboard.readKey(), std::string(1, '\0')) << "a byte 0 is the run's to reject";
  EXPECT_EQ(keyboard.readKey(), "");
  EXPECT_EQ(keyboard.readKey(), "");
  ::CloseHandle(readEnd);
}

TEST(WindowsStreamKeyboardTest, NoStandardInputIsNoKey) {
  for (const HANDLE missing : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
    StreamKeyboard keyboard(missing);
    EXPECT_EQ(keyboard.readKey(), "");
  }
}

}  // namespace
}  // namespace ratiomon
