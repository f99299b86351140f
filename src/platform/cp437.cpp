/*
 * Maps code page 437 bytes to glyphs and back, all from one table of UTF-8 strings indexed by byte
 * value. A second table of code points is computed from the first during compilation, so changing
 * a glyph's string changes both directions of the lookup. Both tables are constant, so calls share
 * no mutable state and need no set-up or order. The decoding relies on the compiler storing narrow
 * string literals as UTF-8.
 */
#include "platform/cp437.h"

#include <array>
#include <cstddef>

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
    // Where char is signed, a byte from 0x80 up would otherwise widen to a negative value and
    // spoil the bit arithmetic.
    const auto unit = [&](std::size_t at) { return static_cast<unsigned char>(glyph[at]); };
    char32_t point = unit(0);
    if (glyph.size() == 2) {
      // For "é", C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
      point = ((unit(0) & 0x1Fu) << 6) | (unit(1) & 0x3Fu);
    } else if (glyph.size() == 3) {
      // For "█", E2 96 88 gives 0x2000 | 0x580 | 0x08 = 0x2588. A four-byte glyph would match
      // neither branch and keep just its lead byte.
      point = ((unit(0) & 0x0Fu) << 12) | ((unit(1) & 0x3Fu) << 6) | (unit(2) & 0x3Fu);
    }
    points[byte] = static_cast<char16_t>(point);
  }
  return points;
}();

}  // namespace

// The view refers to a string literal, so it stays valid for the whole run.
std::string_view Cp437::glyph(std::uint8_t byte) {
  return kGlyphs[byte];
}

char16_t Cp437::unicode(std::uint8_t byte) {
  return kUnicode[byte];
}

int Cp437::byteOf(char32_t codePoint) {
  // From the top, so that the blank is 32 rather than 0.
  for (int byte = 255; byte >= 0; --byte) {
    // Compared at full width, so a code point above 0xFFFF matches nothing instead of being cut to
    // 16 bits.
    if (kUnicode[static_cast<std::size_t>(byte)] == codePoint) {
      return byte;
    }
  }
  return -1;
}

}  // namespace ratiomon
