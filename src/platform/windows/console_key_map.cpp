/*
 * Turns console input records into PC key texts. addKeys drops whatever is not a key event, has
 * keyText translate the rest, and queues the result once per repeat. keyText tries its cases in a
 * fixed order: cursor, editing and function keys by virtual key, then modified Tab and Escape,
 * then events without a character, and last the character itself. An empty string means no key at
 * every stage and is never queued.
 */
#include "platform/windows/console_key_map.h"

#include <algorithm>
#include <optional>

#include "platform/codecs/cp437.h"
#include "platform/codecs/pc_keys.h"

namespace ratiomon {

namespace {

using Named = PcKeys::Named;

std::optional<Named> namedKey(WORD virtualKey) {
  switch (virtualKey) {
    case VK_UP:
      return Named::up;
    case VK_DOWN:
      return Named::down;
    case VK_LEFT:
      return Named::left;
    case VK_RIGHT:
      return Named::right;
    case VK_HOME:
      return Named::home;
    case VK_END:
      return Named::end;
    case VK_PRIOR:
      return Named::pageUp;
    case VK_NEXT:
      return Named::pageDown;
    case VK_INSERT:
      return Named::insert;
    case VK_DELETE:
      return Named::del;
    case VK_CLEAR:
      return Named::center;
    default:
      break;
  }
  if (virtualKey >= VK_F1 && virtualKey <= VK_F12) {
    // Relies on Named listing f1 to f12 consecutively, as the virtual keys are: VK_F5 is VK_F1 +
    // 4, so it gives f1 + 4.
    return static_cast<Named>(static_cast<int>(Named::f1) + (virtualKey - VK_F1));
  }
  return std::nullopt;
}

unsigned modifiersOf(DWORD state) {
  // Windows reports AltGr as Right Alt plus Left Ctrl. Both are then ignored, or an AltGr
  // character would come out as an Alt code; Shift still counts.
  const bool altGr = (state & RIGHT_ALT_PRESSED) != 0 && (state & LEFT_CTRL_PRESSED) != 0;
  unsigned modifiers = 0;
  if ((state & SHIFT_PRESSED) != 0) {
    modifiers |= PcKeys::kShift;
  }
  if (!altGr && (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0) {
    modifiers |= PcKeys::kCtrl;
  }
  if (!altGr && (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0) {
    modifiers |= PcKeys::kAlt;
  }
  return modifiers;
}

}  // namespace

std::string ConsoleKeyMap::keyText(const KEY_EVENT_RECORD& event) {
  if (!event.bKeyDown) {
    return {};
  }
  const WORD virtualKey = event.wVirtualKeyCode;
  const unsigned modifiers = modifiersOf(event.dwControlKeyState);
  if (const std::optional<Named> key = namedKey(virtualKey)) {
    return PcKeys::named(*key, modifiers);
  }
  // Tab with a modifier is the PC's Shift-Tab, Ctrl-Tab or Alt-Tab, which have no character.
  if (virtualKey == VK_TAB && modifiers != 0) {
    return PcKeys::named(Named::backTab, modifiers);
  }
  const char32_t character = event.uChar.UnicodeChar;
  if (virtualKey == VK_ESCAPE) {
    return PcKeys::character('\x1b', modifiers);
  }
  if (character == 0) {
    // Ctrl-@ (Ctrl-2 on most layouts) is the PC's NUL key; with Alt, a letter or digit key
    // the console left without its character still has its Alt code.
    if ((modifiers & PcKeys::kCtrl) != 0 && virtualKey == '2') {
      return PcKeys::character('\0', 0);
    }
    if ((modifiers & PcKeys::kAlt) != 0 &&
        ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))) {
      // Virtual keys for letters and digits equal their ASCII capitals and digits, so the cast
      // gives the character itself.
      return PcKeys::character(static_cast<char>(virtualKey), PcKeys::kAlt);
    }
    return {};
  }
  // ASCII, control characters included, is its own byte; only the rest needs the table, where a
  // negative result means no such glyph.
  const int byte = character < 0x80 ? static_cast<int>(character) : Cp437::byteOf(character);
  if (byte < 0) {
    return {};
  }
  // Ctrl and Shift are already in the character (Ctrl-A arrives as 1), so only Alt is passed on.
  return PcKeys::character(static_cast<char>(byte), modifiers & PcKeys::kAlt);
}

void ConsoleKeyMap::addKeys(const INPUT_RECORD& record, std::deque<std::string>& keys) {
  if (record.EventType != KEY_EVENT) {
    return;
  }
  const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
  const std::string key = keyText(event);
  if (key.empty()) {
    return;
  }
  // A repeat count of 0 still gives one key.
  for (WORD times = std::max<WORD>(event.wRepeatCount, 1); times > 0; --times) {
    keys.push_back(key);
  }
}

}  // namespace ratiomon
