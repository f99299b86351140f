// Text with bytes that act on a console, written to a console screen buffer of the test's own
// through the standard output a preview has on a console, read back cell by cell.

#include "platform/windows/console_output_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/codecs/cp437.h"
#include "platform/common/terminal_output_file.h"

namespace ratiomon {
namespace {

using namespace std::string_literals;

// A console for the test, taken when the process has none (CTest gives it none).
bool onAConsole() {
  DWORD mode = 0;
  if (::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
    return true;
  }
  ::FreeConsole();
  return ::AllocConsole() != 0 && ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// A screen buffer of its own, so nothing the test runner shows is overwritten, that acts on
// every control it is given: line ends, the bell, backspace, and escape sequences where the
// console takes them.
class ScreenBuffer {
 public:
  ScreenBuffer()
      : handle_(::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr)) {
    if (valid()) {
      constexpr DWORD kVirtualTerminal = 0x0004;  // ENABLE_VIRTUAL_TERMINAL_PROCESSING
      if (!::SetConsoleMode(handle_, ENABLE_PROCESSED_OUTPUT | kVirtualTerminal)) {
        ::SetConsoleMode(handle_, ENABLE_PROCESSED_OUTPUT);
      }
    }
  }
  ~ScreenBuffer() {
    if (valid()) {
      ::CloseHandle(handle_);
    }
  }
  ScreenBuffer(const ScreenBuffer&) = delete;
  ScreenBuffer& operator=(const ScreenBuffer&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE handle() const { return handle_; }

  std::u16string row(SHORT y, DWORD width) const {
    std::wstring cells(width, L'\0');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(handle_, cells.data(), width, COORD{0, y}, &read);
    cells.resize(read);
    return std::u16string(cells.begin(), cells.end());
  }

  COORD cursor() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(handle_, &info);
    return info.dwCursorPosition;
  }

 private:
  HANDLE handle_;
};

TEST(ConsoleOutputFileTest, EveryByteButCrLfShowsAsItsGlyphInItsOwnCell) {
  if (!onAConsole()) {
    GTEST_SKIP() << "no console to be had";
  }
  ScreenBuffer screen;
  ASSERT_TRUE(screen.valid());
  const std::string first =
      "\x1b[2J\x1b[31mX\x9b"
      "2J\x85\x90\rA\nB\a\b\t\x7f\x00\xff"s;
  const std::string second = "\x1b]0;T\a\x1bP$q\x1b\\\xc9\xcd\xbb"s;
  {
    TerminalOutputFile file(std::make_unique<ConsoleOutputFile>(screen.handle()), GlyphForm::utf8);
    file.write("HEADER\r\n");
    file.writeNow(first + "\r\n");
    file.writeNow(second + "\r");
    file.close();
  }
  const auto glyphs = [](const std::string& bytes) {
    std::u16string units;
    for (const char byte : bytes) {
      units += Cp437::unicode(static_cast<std::uint8_t>(byte));
    }
    return units;
  };
  const auto blanks = [](std::size_t count) { return std::u16string(count, u' '); };
  const DWORD width = 60;
  EXPECT_EQ(screen.row(0, width), u"HEADER" + blanks(width - 6));
  EXPECT_EQ(screen.row(1, width), glyphs(first) + blanks(width - first.size()));
  // The CR that ended the last write was no line end: it shows as its glyph, and the cursor
  // stays on the row.
  EXPECT_EQ(screen.row(2, width), glyphs(second + "\r") + blanks(width - second.size() - 1));
  const COORD cursor = screen.cursor();
  EXPECT_EQ(cursor.Y, 2);
  EXPECT_EQ(cursor.X, static_cast<SHORT>(second.size() + 1));
}

}  // namespace
}  // namespace ratiomon
