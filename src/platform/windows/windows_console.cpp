#include "platform/windows/windows_console.h"

#include <algorithm>

#include "platform/windows/write_all.h"

namespace ratiomon {

namespace {

// Shift, Ctrl, Alt and the lock keys on their own are not the key press the report waits for.
bool isModifierKey(WORD virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

}  // namespace

void WindowsConsole::write(std::string_view text) {
  // The report is the last thing the program says; a write that fails has nowhere to go.
  static_cast<void>(writeAll(output_, withCrLf(text)));
}

void WindowsConsole::waitForKey() {
  if (!inputIsConsole_) {
    return;
  }
  keyAwaited_ = true;
  // The pause lets a key that was being held when the failure came be released, so that the
  // key that ends the report is one pressed after it was shown.
  ::Sleep(500);
  discardTypedAhead();
  // Input records are never echoed; a close of the window or Ctrl-Break ends the wait too.
  while (!stop_.raised() && !keyPressWithin(100)) {
  }
}

void WindowsConsole::discardTypedAhead() {
  ::FlushConsoleInputBuffer(input_);
}

bool WindowsConsole::keyPressWithin(std::int64_t milliseconds) {
  if (::WaitForSingleObject(input_, static_cast<DWORD>(std::max<std::int64_t>(milliseconds, 0))) !=
      WAIT_OBJECT_0) {
    return false;
  }
  INPUT_RECORD record;
  DWORD got = 0;
  if (!::ReadConsoleInputW(input_, &record, 1, &got)) {
    // An input that cannot be read brings no key, ever: waiting on is pointless.
    return true;
  }
  return got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
         !isModifierKey(record.Event.KeyEvent.wVirtualKeyCode);
}

void WindowsConsole::showPrompt(std::string_view prompt) {
  covered_.clear();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!outputIsConsole_ || !::GetConsoleScreenBufferInfo(output_, &info)) {
    return;
  }
  const SHORT width = std::min<SHORT>(static_cast<SHORT>(prompt.size()),
                                      static_cast<SHORT>(info.dwSize.X - info.srWindow.Left));
  if (width <= 0) {
    return;
  }
  const COORD at{info.srWindow.Left, info.dwCursorPosition.Y};
  promptRegion_ = SMALL_RECT{at.X, at.Y, static_cast<SHORT>(at.X + width - 1), at.Y};
  covered_.resize(static_cast<std::size_t>(width));
  SMALL_RECT region = promptRegion_;
  if (!::ReadConsoleOutputW(output_, covered_.data(), COORD{width, 1}, COORD{0, 0}, &region)) {
    covered_.clear();
    return;
  }
  // Characters only: the cells keep the colours the screen left there.
  DWORD written = 0;
  ::WriteConsoleOutputCharacterA(output_, prompt.data(), static_cast<DWORD>(width), at, &written);
}

void WindowsConsole::hidePrompt() {
  if (covered_.empty()) {
    return;
  }
  SMALL_RECT region = promptRegion_;
  ::WriteConsoleOutputW(output_, covered_.data(), COORD{static_cast<SHORT>(covered_.size()), 1},
                        COORD{0, 0}, &region);
  covered_.clear();
}

}  // namespace ratiomon
