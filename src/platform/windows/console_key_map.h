#pragma once

#include <windows.h>

#include <deque>
#include <string>

namespace ratiomon {

// Turns one key event of the Windows console into the key text of the PC (see Keyboard and
// PcKeys). A key with a character gives the character's code page 437 byte (Enter 13,
// Backspace 8, Ctrl-A 1); Escape is 27 also when the event carries only the virtual key, as
// wine's console sends it. A key without a character gives 0 and the PC's second code for it
// (Up 72, F1 59), with the PC's Shift, Ctrl and Alt codes where they exist; Alt with a
// character key gives the PC's Alt code (Alt-A 30). AltGr (Right Alt with Left Ctrl) is no
// modifier: the character it makes is the key. Key releases, modifier keys alone, characters
// code page 437 lacks and keys the PC does not have give no key ("").
class ConsoleKeyMap {
 public:
  // One key, whatever the event's repeat count.
  static std::string keyText(const KEY_EVENT_RECORD& event);

  // Appends the keys of one input record: a key event with a repeat count above one (a key
  // held down) is that many keys; mouse, focus, menu and buffer-size events are none.
  static void addKeys(const INPUT_RECORD& record, std::deque<std::string>& keys);
};

}  // namespace ratiomon
