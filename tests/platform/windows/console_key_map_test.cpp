/*
 * Builds Windows key events by hand and checks the bytes ConsoleKeyMap makes of them: one code
 * page 437 byte for a character, NUL and a code for an extended key, an empty string for what is
 * no key. keyText() is tested on single events; addKeys() on whole input records, where the repeat
 * count and the event type come into play.
 */
#include "platform/windows/console_key_map.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace ratiomon {
namespace {

// By default a single press with no modifier held. The scan code stays 0, so the expected codes
// have to come from the virtual key, the character and the modifier state.
KEY_EVENT_RECORD key(WORD virtualKey, wchar_t character, DWORD state = 0, BOOL down = TRUE) {
  KEY_EVENT_RECORD event{};
  event.bKeyDown = down;
  event.wRepeatCount = 1;
  event.wVirtualKeyCode = virtualKey;
  event.uChar.UnicodeChar = character;
  event.dwControlKeyState = state;
  return event;
}

// Built from a list of characters because a string literal would end at the NUL. Up, extended(72),
// is the two bytes 0x00 0x48.
std::string extended(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

// Modifiers choose among the codes of one key: F1 is 59 alone, 84 with Shift, 94 with Ctrl and 104
// with Alt. Windows reports AltGr as right Alt with left Ctrl, so that pair together with a
// character must give the character, while Home with left Alt and left Ctrl gives the Alt code.
TEST(ConsoleKeyMapTest, KeysGiveThePcCodes) {
  const struct {
    const char* what;
    KEY_EVENT_RECORD event;
    std::string text;
  } cases[] = {
      {"a letter", key('A', L'a'), "a"},
      {"a capital", key('A', L'A', SHIFT_PRESSED), "A"},
      {"Enter", key(VK_RETURN, L'\r'), "\r"},
      {"Backspace", key(VK_BACK, L'\b'), "\b"},
      {"Tab", key(VK_TAB, L'\t'), "\t"},
      {"Ctrl-A", key('A', 1, LEFT_CTRL_PRESSED), "\x01"},
      {"Escape with its character", key(VK_ESCAPE, 27), "\x1b"},
      {"Escape as wine sends it, the virtual key alone", key(VK_ESCAPE, 0), "\x1b"},
      {"Alt-Escape", key(VK_ESCAPE, 0, LEFT_ALT_PRESSED), extended(1)},
      {"Up", key(VK_UP, 0), extended(72)},
      {"F1", key(VK_F1, 0), extended(59)},
      {"F12", key(VK_F12, 0), extended(134)},
      {"Shift-F1", key(VK_F1, 0, SHIFT_PRESSED), extended(84)},
      {"Ctrl-F1", key(VK_F1, 0, RIGHT_CTRL_PRESSED), extended(94)},
      {"Alt-F1", key(VK_F1, 0, LEFT_ALT_PRESSED), extended(104)},
      {"Ctrl-Left", key(VK_LEFT, 0, LEFT_CTRL_PRESSED), extended(115)},
      {"Alt-Up", key(VK_UP, 0, RIGHT_ALT_PRESSED), extended(152)},
      {"Shift with Up has no code of its own", key(VK_UP, 0, SHIFT_PRESSED), extended(72)},
      {"Alt wins over Ctrl", key(VK_HOME, 0, LEFT_ALT_PRESSED | LEFT_CTRL_PRESSED), extended(151)},
      {"keypad 5 without Num Lock", key(VK_CLEAR, 0), extended(76)},
      {"Delete", key(VK_DELETE, 0, ENHANCED_KEY), extended(83)},
      {"Shift-Tab", key(VK_TAB, L'\t', SHIFT_PRESSED), extended(15)},
      {"Alt-A", key('A', L'a', LEFT_ALT_PRESSED), extended(30)},
      {"Alt-1", key('1', L'1', LEFT_ALT_PRESSED), extended(120)},
      {"Alt-A without its character", key('A', 0, LEFT_ALT_PRESSED), extended(30)},
      {"Ctrl-@", key('2', 0, LEFT_CTRL_PRESSED | SHIFT_PRESSED), extended(3)},
      {"AltGr makes a character, not an Alt key",
       key('Q', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), "@"},
      {"a character of code page 437", key(0xBA, L'\u00e9'), "\x82"},
      {"the pound sign", key(0xC0, L'\u00a3'), "\x9c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConsoleKeyMap::keyText(c.event), c.text) << c.what;
  }
}

// Modifier keys pressed alone give nothing; they count only as state in the event of another key.
// A character without a code page 437 byte is dropped, with no substitute put in its place.
TEST(ConsoleKeyMapTest, WhatIsNoKey) {
  const struct {
    const char* what;
    KEY_EVENT_RECORD event;
  } cases[] = {
      {"a key release", key('A', L'a', 0, FALSE)},
      {"Escape released", key(VK_ESCAPE, 0, 0, FALSE)},
      {"Shift alone", key(VK_SHIFT, 0, SHIFT_PRESSED)},
      {"Ctrl alone", key(VK_CONTROL, 0, LEFT_CTRL_PRESSED)},
      {"Caps Lock", key(VK_CAPITAL, 0)},
      {"the Windows key", key(VK_LWIN, 0)},
      {"a character code page 437 lacks", key(0, L'\u20ac')},
      {"half of a surrogate pair", key(0, static_cast<wchar_t>(0xD83D))},
      {"a key the PC does not have", key(VK_F13, 0)},
  };
  for (const auto& c : cases) {
    // An extended key cannot pass for this: it also begins with NUL, but its length is two.
    EXPECT_EQ(ConsoleKeyMap::keyText(c.event), "") << c.what;
  }
}

// All the events go into one queue, so the final comparison also checks that addKeys() appends in
// order and leaves earlier keys alone.
TEST(ConsoleKeyMapTest, ARepeatCountIsThatManyKeysAndOtherEventsNone) {
  std::deque<std::string> keys;
  INPUT_RECORD held{};
  held.EventType = KEY_EVENT;
  held.Event.KeyEvent = key(VK_UP, 0);
  held.Event.KeyEvent.wRepeatCount = 3;
  ConsoleKeyMap::addKeys(held, keys);
  INPUT_RECORD escape{};
  escape.EventType = KEY_EVENT;
  escape.Event.KeyEvent = key(VK_ESCAPE, 27);
  escape.Event.KeyEvent.wRepeatCount = 0;  // no console sends it, but it is still one key
  ConsoleKeyMap::addKeys(escape, keys);
  // Only the type is set in these records, so the type alone must keep them from adding a key.
  for (const WORD type : {MOUSE_EVENT, FOCUS_EVENT, MENU_EVENT, WINDOW_BUFFER_SIZE_EVENT}) {
    INPUT_RECORD other{};
    other.EventType = type;
    ConsoleKeyMap::addKeys(other, keys);
  }
  // Three Ups from the repeat count of 3, then one Escape from the count of 0, and nothing from
  // the four other events.
  EXPECT_EQ(keys, (std::deque<std::string>{extended(72), extended(72), extended(72), "\x1b"}));
}

}  // namespace
}  // namespace ratiomon
