// The code page 437 table against Windows' own conversion of code page 437.

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/codecs/cp437.h"

namespace ratiomon {
namespace {

TEST(Cp437WindowsTest, PrintableBytesMatchTheSystemsCodePage437) {
  for (int byte = 0x20; byte <= 0xFE; ++byte) {
    if (byte == 0x7F) {
      continue;  // the system gives DEL itself; the display shows the PC's house glyph
    }
    const char in = static_cast<char>(byte);
    wchar_t out = 0;
    ASSERT_EQ(::MultiByteToWideChar(437, MB_ERR_INVALID_CHARS, &in, 1, &out, 1), 1);
    EXPECT_EQ(static_cast<char16_t>(out), Cp437::unicode(static_cast<std::uint8_t>(byte)))
        << "byte 0x" << std::hex << byte;
  }
}

}  // namespace
}  // namespace ratiomon
