#include "platform/codecs/glyph_form.h"

#include <string>

namespace ratiomon {

namespace {

// "ISO-8859-1", "iso88591" and "ISO_8859-1" alike: capitals, without dashes or underscores.
std::string plainName(std::string_view name) {
  std::string plain;
  for (const char c : name) {
    if (c == '-' || c == '_') {
      continue;
    }
    plain += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return plain;
}

}  // namespace

GlyphForm glyphFormOfCodeset(std::string_view codeset) {
  const std::string plain = plainName(codeset);
  if (plain == "UTF8") {
    return GlyphForm::utf8;
  }
  if (plain == "ISO88591") {
    return GlyphForm::latin1;
  }
  if (plain == "ISO885915") {
    return GlyphForm::latin9;
  }
  return GlyphForm::ascii;
}

GlyphForm glyphFormOfLocaleName(std::string_view name) {
  // language[_territory][.codeset][@modifier]
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    return GlyphForm::ascii;
  }
  std::string_view codeset = name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  return plainName(codeset) == "UTF8" ? GlyphForm::utf8 : GlyphForm::ascii;
}

}  // namespace ratiomon
