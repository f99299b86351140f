/*
 * Switches LC_CTYPE to the environment's locale just long enough to read its codeset, and goes by
 * the variables' names when that switch fails.
 */
#include "platform/posix/locale_glyph_form.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace ratiomon {

namespace {

GlyphForm formOfLocaleNames() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    // An empty variable counts as unset: with LC_ALL="" and LANG=C, LANG decides.
    if (name != nullptr && *name != '\0') {
      return glyphFormOfLocaleName(name);
    }
  }
  return GlyphForm::ascii;
}

}  // namespace

GlyphForm localeGlyphForm() {
  const char* inForce = std::setlocale(LC_CTYPE, nullptr);
  // Copied, since a later setlocale call may overwrite the returned string.
  const std::string previous = inForce != nullptr ? inForce : "C";
  if (std::setlocale(LC_CTYPE, "") == nullptr) {
    return formOfLocaleNames();
  }
  const char* codeset = nl_langinfo(CODESET);
  const GlyphForm form = glyphFormOfCodeset(codeset != nullptr ? codeset : "");
  std::setlocale(LC_CTYPE, previous.c_str());
  return form;
}

}  // namespace ratiomon
