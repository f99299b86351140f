#include "platform/codecs/cp437.h"

#include <array>
#include <cstddef>
#include <utility>

namespace ratiomon {

namespace {

// Sixteen byte values per line, from 0x00 to 0xFF.
constexpr std::array<std::string_view, 256> kGlyphs = {
    " ", "☺", "☻",  "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀",  "♪", "♫", "☼",  //
    "►", "◄", "↕",  "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟",  "↔", "▲", "▼",  //
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",",  "-", ".", "/",  //
    "0", "1", "2",  "3", "4", "5", "6", "7", "8", "9", ":", ";", "<",  "=", ">", "?",  //
    "@", "A", "B",  "C", "D", "E", "F", "G", "H", "I", "J", "K", "L",  "M", "N", "O",  //
    "P", "Q", "R",  "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",  //
    "`", "a", "b",  "c", "d", "e", "f", "g", "h", "i", "j", "k", "l",  "m", "n", "o",  //
    "p", "q", "r",  "s", "t", "u", "v", "w", "x", "y", "z", "{", "|",  "}", "~", "⌂",  //
    "Ç", "ü", "é",  "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î",  "ì", "Ä", "Å",  //
    "É", "æ", "Æ",  "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£",  "¥", "₧", "ƒ",  //
    "á", "í", "ó",  "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼",  "¡", "«", "»",  //
    "░", "▒", "▓",  "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝",  "╜", "╛", "┐",  //
    "└", "┴", "┬",  "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠",  "═", "╬", "╧",  //
    "╨", "╤", "╥",  "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄",  "▌", "▐", "▀",  //
    "α", "ß", "Γ",  "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞",  "φ", "ε", "∩",  //
    "≡", "±", "≥",  "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ",  "²", "■", "\u00a0",
};

// The table's one code point per glyph, decoded from its UTF-8 once, at compile time.
constexpr std::array<char16_t, 256> kUnicode = [] {
  std::array<char16_t, 256> points{};
  for (std::size_t byte = 0; byte < kGlyphs.size(); ++byte) {
    const std::string_view glyph = kGlyphs[byte];
    const auto unit = [&](std::size_t at) { return static_cast<unsigned char>(glyph[at]); };
    char32_t point = unit(0);
    if (glyph.size() == 2) {
      point = ((unit(0) & 0x1Fu) << 6) | (unit(1) & 0x3Fu);
    } else if (glyph.size() == 3) {
      point = ((unit(0) & 0x0Fu) << 12) | ((unit(1) & 0x3Fu) << 6) | (unit(2) & 0x3Fu);
    }
    points[byte] = static_cast<char16_t>(point);
  }
  return points;
}();

// The printable ASCII stand-in for each glyph, sixteen byte values per line: the ASCII form,
// and the glyphs a Latin set lacks.
constexpr std::string_view kAsciiStandIns =
    " ???????????????"  // blank, smileys, card suits, bullets, ...
    "????????????????"  // arrows, pilcrow, section sign, ...
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?"
    "@ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmno"
    "pqrstuvwxyz{|}~?"   // the house glyph of 127
    "CueaaaaceeeiiiAA"   // Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    "EaAooouuyOUcLYPf"   // É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    "aiounNao?--%%!<>"   // á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    "###|++++++|+++++"   // ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    "++++-++++++++-++"   // └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    "+++++++++++#####"   // ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    "asGpSsutFOWd8fen"   // α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    "=+><||/~o..vn2# ";  // ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ no-break space

constexpr bool standInsArePrintableAscii() {
  if (kAsciiStandIns.size() != 256) {
    return false;
  }
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const char standIn = kAsciiStandIns[byte];
    if (standIn < 0x20 || standIn > 0x7E ||
        (byte >= 0x20 && byte < 0x7F && standIn != char(byte))) {
      return false;
    }
  }
  return true;
}
static_assert(standInsArePrintableAscii(),
              "one printable ASCII stand-in per byte, ASCII as itself");

// The byte of a code point in ISO-8859-1, or -1 when the set has no such printable character.
constexpr int latin1Byte(char32_t point) {
  return (point >= 0x20 && point < 0x7F) || (point >= 0xA0 && point <= 0xFF)
             ? static_cast<int>(point)
             : -1;
}

// ISO-8859-15 is -1 with eight places given to other characters.
constexpr int latin9Byte(char32_t point) {
  constexpr std::array<std::pair<char32_t, int>, 8> kChanged{{{U'\u20ac', 0xA4},
                                                              {U'\u0160', 0xA6},
                                                              {U'\u0161', 0xA8},
                                                              {U'\u017d', 0xB4},
                                                              {U'\u017e', 0xB8},
                                                              {U'\u0152', 0xBC},
                                                              {U'\u0153', 0xBD},
                                                              {U'\u0178', 0xBE}}};
  for (const auto& [changed, byte] : kChanged) {
    if (point == changed) {
      return byte;
    }
    if (point == static_cast<char32_t>(byte)) {
      return -1;  // ¤ ¦ ¨ ´ ¸ ¼ ½ ¾ are gone
    }
  }
  return latin1Byte(point);
}

// One byte per glyph of an 8-bit form: the set's own character where it has the glyph, the
// stand-in where it does not.
template <typename ByteOf>
constexpr std::array<char, 256> eightBitForm(ByteOf byteOf) {
  std::array<char, 256> bytes{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const int own = byteOf(kUnicode[byte]);
    bytes[byte] = own >= 0 ? static_cast<char>(own) : kAsciiStandIns[byte];
  }
  return bytes;
}

constexpr std::array<char, 256> kLatin1Bytes = eightBitForm(latin1Byte);
constexpr std::array<char, 256> kLatin9Bytes = eightBitForm(latin9Byte);

// A table of one-character glyphs over an array of characters that lives as long as the program.
constexpr Cp437::Glyphs oneByteGlyphs(const char* characters) {
  Cp437::Glyphs glyphs{};
  for (std::size_t byte = 0; byte < glyphs.size(); ++byte) {
    glyphs[byte] = std::string_view(characters + byte, 1);
  }
  return glyphs;
}

constexpr Cp437::Glyphs kLatin1 = oneByteGlyphs(kLatin1Bytes.data());
constexpr Cp437::Glyphs kLatin9 = oneByteGlyphs(kLatin9Bytes.data());
constexpr Cp437::Glyphs kAscii = oneByteGlyphs(kAsciiStandIns.data());

}  // namespace

const Cp437::Glyphs& Cp437::glyphs(GlyphForm form) {
  switch (form) {
    case GlyphForm::latin1:
      return kLatin1;
    case GlyphForm::latin9:
      return kLatin9;
    case GlyphForm::ascii:
      return kAscii;
    case GlyphForm::utf8:
      break;
  }
  return kGlyphs;
}

std::string_view Cp437::glyph(std::uint8_t byte) {
  return kGlyphs[byte];
}

char16_t Cp437::unicode(std::uint8_t byte) {
  return kUnicode[byte];
}

int Cp437::byteOf(char32_t codePoint) {
  // From the top, so that the blank is 32 rather than 0.
  for (int byte = 255; byte >= 0; --byte) {
    if (kUnicode[static_cast<std::size_t>(byte)] == codePoint) {
      return byte;
    }
  }
  return -1;
}

}  // namespace ratiomon
