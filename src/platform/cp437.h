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

  // The same glyph as one UTF-16 code unit: every glyph lies in the Basic Multilingual Plane,
  // which is what a console cell holds.
  static char16_t unicode(std::uint8_t byte);

  // The byte whose glyph is this code point, for characters typed on a keyboard; -1 when code
  // page 437 has no such glyph. The blank is 32 (byte 0 shows as a blank too).
  static int byteOf(char32_t codePoint);
};

}  // namespace ratiomon
