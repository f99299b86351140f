#pragma once

#include "platform/codecs/glyph_form.h"

namespace ratiomon {

// The glyph form of the locale the program was started in, as terminal programs read it:
// setlocale(LC_CTYPE, "") and nl_langinfo(CODESET). When that locale cannot be loaded (an
// empty root with no locale installed), the first of LC_ALL, LC_CTYPE and LANG that is set
// decides, and only a name that says UTF-8 gives UTF-8. The program's own locale is left as it
// was, so nothing else it does changes with the operator's. Read once, at start.
GlyphForm localeGlyphForm();

}  // namespace ratiomon
