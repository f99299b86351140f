#pragma once

#include <string_view>

namespace ratiomon {

// The character set a terminal shows the code page 437 glyphs in, as its locale names it.
// Every form shows each byte value as one cell and never as a control: UTF-8 as the glyphs
// themselves, the two Latin sets as the glyphs they have and one-byte stand-ins for the rest
// (no byte 0x80 to 0x9F, which 8-bit terminals take as controls), ASCII as printable ASCII only.
enum class GlyphForm {
  utf8,
  latin1,  // ISO-8859-1
  latin9,  // ISO-8859-15: -1 with the euro sign, Š, Ž, Œ and Ÿ in place of ¤, ¦, ¨, ´, ¸, ¼, ½, ¾
  ascii,  // any other set, and the C or POSIX locale
};

// The form for a character set as nl_langinfo(CODESET) names it ("UTF-8", "ISO-8859-15",
// "ANSI_X3.4-1968"), in any case, with or without its dashes and underscores.
GlyphForm glyphFormOfCodeset(std::string_view codeset);

// The form for the name of a locale that could not be loaded ("en_US.UTF-8", "C.utf8",
// "de_DE.UTF-8@euro"): UTF-8 when its character set part names UTF-8, ASCII otherwise. Only
// UTF-8 is taken on a name alone, as a terminal whose locale is not installed still most likely
// speaks it; an 8-bit set is trusted only from a locale that loaded.
GlyphForm glyphFormOfLocaleName(std::string_view name);

}  // namespace ratiomon
