#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/codecs/glyph_form.h"

namespace ratiomon {

// The glyphs of code page 437, the character set of PC text displays, as UTF-8. Every byte
// value has a printable glyph: 0 shows as a blank, 1 to 31 and 127 as the PC's symbols
// (smileys, card suits, arrows), 128 to 255 as its letters, symbols and box drawing, 255 as a
// no-break space. No glyph holds a control character, so a byte shown through this table can
// never act on a terminal.
//
// A terminal whose locale is not UTF-8 gets the glyphs in its own form (GlyphForm): each glyph
// its set has, as itself, and a printable ASCII stand-in for the rest, chosen so the screen
// stays readable: box drawing as + - |, shades and blocks as #, accented letters as their base
// letter, Greek letters as the Latin ones they look like, the symbols of bytes 1 to 31 and 127
// as ?. Every glyph of every form is one character.
class Cp437 {
 public:
  using Glyphs = std::array<std::string_view, 256>;

  static std::string_view glyph(std::uint8_t byte);

  // Every byte's glyph in one form, for code that shows a screenful of cells.
  static const Glyphs& glyphs(GlyphForm form);

  // The same glyph as one UTF-16 code unit: every glyph lies in the Basic Multilingual Plane,
  // which is what a console cell holds.
  static char16_t unicode(std::uint8_t byte);

  // The byte whose glyph is this code point, for characters typed on a keyboard; -1 when code
  // page 437 has no such glyph. The blank is 32 (byte 0 shows as a blank too).
  static int byteOf(char32_t codePoint);
};

}  // namespace ratiomon
