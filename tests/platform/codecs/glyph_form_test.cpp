/*
 * Two tables fix which glyph form is expected for a codeset name and for a locale name. In both, a
 * name that is not recognised, the empty one included, falls back to ascii.
 */
#include "platform/codecs/glyph_form.h"

#include <gtest/gtest.h>

#include <string_view>

namespace ratiomon {
namespace {

// Case, hyphens and underscores make no difference, but the whole name has to match:
// "ISO-8859-150" begins with the Latin-9 name and still expects ascii, so matching by prefix would
// fail here.
TEST(GlyphFormTest, CodesetNamesAsTheCLibrariesSpellThem) {
  const struct {
    std::string_view codeset;
    GlyphForm form;
  } cases[] = {
      {"UTF-8", GlyphForm::utf8},
      {"utf8", GlyphForm::utf8},
      {"UTF8", GlyphForm::utf8},
      {"ISO-8859-1", GlyphForm::latin1},
      {"ISO8859-1", GlyphForm::latin1},
      {"iso88591", GlyphForm::latin1},
      {"ISO_8859-1", GlyphForm::latin1},
      {"ISO-8859-15", GlyphForm::latin9},
      {"ISO8859-15", GlyphForm::latin9},
      {"ANSI_X3.4-1968", GlyphForm::ascii},
      {"ISO-8859-2", GlyphForm::ascii},
      {"ISO-8859-5", GlyphForm::ascii},
      {"KOI8-R", GlyphForm::ascii},
      {"CP1252", GlyphForm::ascii},
      {"ISO-8859-150", GlyphForm::ascii},
      {"UTF-16", GlyphForm::ascii},
      {"", GlyphForm::ascii},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glyphFormOfCodeset(c.codeset), c.form) << c.codeset;
  }
}

// Only UTF-8 is believed from a name whose locale could not be loaded.
TEST(GlyphFormTest, LocaleNamesGiveUtf8OrAscii) {
  // The codeset is what stands between the dot and any "@": "de_DE.UTF-8@euro" gives utf8, while
  // "UTF-8" and "en_US@UTF-8" have no dot and give ascii.
  const struct {
    std::string_view name;
    GlyphForm form;
  } cases[] = {
      {"en_US.UTF-8", GlyphForm::utf8},
      {"C.utf8", GlyphForm::utf8},
      {"C.UTF-8", GlyphForm::utf8},
      {"de_DE.UTF-8@euro", GlyphForm::utf8},
      {"sv_SE.utf-8", GlyphForm::utf8},
      {"de_DE.ISO-8859-15@euro", GlyphForm::ascii},
      {"en_US.ISO-8859-1", GlyphForm::ascii},
      {"en_US", GlyphForm::ascii},
      {"C", GlyphForm::ascii},
      {"POSIX", GlyphForm::ascii},
      {"UTF-8", GlyphForm::ascii},
      {"en_US.UTF-16", GlyphForm::ascii},
      {"en_US@UTF-8", GlyphForm::ascii},
      {"", GlyphForm::ascii},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glyphFormOfLocaleName(c.name), c.form) << c.name;
  }
}

}  // namespace
}  // namespace ratiomon
