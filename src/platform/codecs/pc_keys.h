#pragma once

#include <string>

namespace ratiomon {

// The key texts of the PC keyboard (see Keyboard), whatever the keys were read from: a
// terminal's byte sequences (KeyDecoder) or a Windows console's key events. A key without a
// character is the character 0 followed by the PC's second code, which for a plain key is its
// scan code (Up 72, F1 59); Shift, Ctrl and Alt give the PC's codes of the combination where
// the PC has one (Shift-F1 84, Ctrl-Left 115, Alt-Up 152), the key's plain code where it has
// not. With several modifiers Alt wins over Ctrl and Ctrl over Shift, as the PC reports them.
class PcKeys {
 public:
  enum Modifier : unsigned { kShift = 1, kAlt = 2, kCtrl = 4 };

  enum class Named {
    up,
    down,
    left,
    right,
    home,
    end,
    pageUp,
    pageDown,
    insert,
    del,
    center,   // keypad 5 with Num Lock off
    backTab,  // Shift-Tab; Ctrl and Alt give the PC's Ctrl-Tab and Alt-Tab
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
  };

  static std::string named(Named key, unsigned modifiers);

  // The key that gives character c, with Alt when `modifiers` has it (other modifiers are
  // already part of the character). Alt with letters, digits and punctuation gives the PC Alt
  // codes of the US layout (Alt-A 30, Alt-1 120); with Backspace, Tab, Enter or Escape 14, 165,
  // 28 or 1; with any other control or 8-bit byte that byte alone. Without Alt: the character
  // itself, except that DEL (127) is the PC's Backspace 8 and the NUL of Ctrl-@ is "\0\x03".
  static std::string character(char c, unsigned modifiers);
};

}  // namespace ratiomon
