#include "platform/windows/windows_console.h"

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
  // The pause lets a key that was being held when the failure came be released, so that the
  // key that ends the report is one pressed after it was shown.
  ::Sleep(500);
  ::FlushConsoleInputBuffer(input_);
  // Input records are never echoed; a close of the window or Ctrl-Break ends the wait too.
  while (!stop_.raised()) {
    if (::WaitForSingleObject(input_, 100) != WAIT_OBJECT_0) {
      continue;
    }
    INPUT_RECORD record;
    DWORD got = 0;
    if (!::ReadConsoleInputW(input_, &record, 1, &got)) {
      return;
    }
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !isModifierKey(record.Event.KeyEvent.wVirtualKeyCode)) {
      return;
    }
  }
}

}  // namespace ratiomon
