#pragma once

#include <cstdint>
#include <string_view>

namespace ratiomon {

// The glyphs of code page 437, the character set of PC text displays, as UTF-8. Every byte
// value has a printable glyph: 0 shows as a blank, 1 to 31 and 127 as the PC's symbols
// (smileys, card suits, arrows), 128 to 255 as its letters, symbols and box drawing, 255 as a
// no-break space. No glyph holds a control character, so a byte shown through this table can
// never act on a terminal.
class Cp437 {
 public:
  static std::string_view glyph(std::uint8_t byte);
};

}  // namespace ratiomon
