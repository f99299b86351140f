#include "platform/codecs/cp437.h"

#include <gtest/gtest.h>

#if __has_include(<iconv.h>)
#include <iconv.h>
#define RATIOMON_HAVE_ICONV 1
#endif

#include <string>

#include "support/utf8.h"

namespace ratiomon {
namespace {

using testing::decodeUtf8;

TEST(Cp437Test, KnownGlyphs) {
  const struct {
    int byte;
    std::string_view glyph;
  } cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x07, "•"},      {0x0A, "◙"}, {0x0D, "♪"}, {0x1B, "←"},
      {0x1F, "▼"}, {0x20, " "}, {0x41, "A"},      {0x7E, "~"}, {0x7F, "⌂"}, {0x80, "Ç"},
      {0x9B, "¢"}, {0xB0, "░"}, {0xC4, "─"},      {0xC9, "╔"}, {0xDB, "█"}, {0xE1, "ß"},
      {0xE6, "µ"}, {0xFE, "■"}, {0xFF, "\u00a0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437::glyph(static_cast<std::uint8_t>(c.byte)), c.glyph) << "byte " << c.byte;
  }
}

TEST(Cp437Test, PrintableAsciiIsItself) {
  for (int byte = 0x20; byte <= 0x7E; ++byte) {
    EXPECT_EQ(Cp437::glyph(static_cast<std::uint8_t>(byte)), std::string(1, char(byte)));
  }
}

// Every glyph is one code point of valid UTF-8 that no terminal treats as a control.
TEST(Cp437Test, EveryGlyphIsOnePrintableCodePoint) {
  for (int byte = 0; byte <= 255; ++byte) {
    const auto decoded = decodeUtf8(Cp437::glyph(static_cast<std::uint8_t>(byte)));
    ASSERT_TRUE(decoded.has_value()) << "byte " << byte;
    ASSERT_EQ(decoded->size(), 1u) << "byte " << byte;
    const char32_t point = decoded->front();
    EXPECT_FALSE(point < 0x20 || (point >= 0x7F && point <= 0x9F)) << "byte " << byte;
  }
}

// A console cell holds the glyph as one UTF-16 code unit; keys typed as Unicode characters
// come back to their byte.
TEST(Cp437Test, UnicodeIsTheGlyphsCodePointAndLeadsBackToItsByte) {
  for (int byte = 0; byte <= 255; ++byte) {
    const auto value = static_cast<std::uint8_t>(byte);
    const auto decoded = decodeUtf8(Cp437::glyph(value));
    ASSERT_TRUE(decoded.has_value() && decoded->size() == 1u) << "byte " << byte;
    EXPECT_EQ(static_cast<char32_t>(Cp437::unicode(value)), decoded->front()) << "byte " << byte;
    EXPECT_EQ(Cp437::byteOf(Cp437::unicode(value)), byte == 0 ? 0x20 : byte) << "byte " << byte;
  }
  EXPECT_EQ(Cp437::byteOf(U'\u20ac'), -1) << "the euro sign has no glyph in code page 437";
  EXPECT_EQ(Cp437::byteOf(U'\U0001F600'), -1);
}

TEST(Cp437Test, EightBitAndAsciiFormsOfTheGlyphsThatActedOnTerminals) {
  const struct {
    int byte;
    std::string_view latin1;
    std::string_view latin9;
    std::string_view ascii;
  } cases[] = {
      {0x00, " ", " ", " "},       {0x01, "?", "?", "?"},        // ☺
      {0x14, "\xb6", "\xb6", "?"}, {0x15, "\xa7", "\xa7", "?"},  // ¶ §
      {0x41, "A", "A", "A"},       {0x7F, "?", "?", "?"},        // ⌂
      {0x8F, "\xc5", "\xc5", "A"}, {0x99, "\xd6", "\xd6", "O"},  // Å Ö
      {0x9B, "\xa2", "\xa2", "c"}, {0x9E, "P", "P", "P"},        // ¢ ₧
      {0xAB, "\xbd", "%", "%"},    {0xAC, "\xbc", "%", "%"},     // ½ ¼
      {0xB0, "#", "#", "#"},       {0xB3, "|", "|", "|"},        // ░ │
      {0xC4, "-", "-", "-"},       {0xC8, "+", "+", "+"},        // ─ ╚
      {0xCD, "-", "-", "-"},       {0xDB, "#", "#", "#"},        // ═ █
      {0xE1, "\xdf", "\xdf", "s"}, {0xE6, "\xb5", "\xb5", "u"},  // ß µ
      {0xF1, "\xb1", "\xb1", "+"}, {0xFB, "v", "v", "v"},        // ± √
      {0xFD, "\xb2", "\xb2", "2"}, {0xFF, "\xa0", "\xa0", " "},  // ² no-break space
  };
  for (const auto& c : cases) {
    const auto byte = static_cast<std::uint8_t>(c.byte);
    EXPECT_EQ(Cp437::glyphs(GlyphForm::latin1)[byte], c.latin1) << "byte " << c.byte;
    EXPECT_EQ(Cp437::glyphs(GlyphForm::latin9)[byte], c.latin9) << "byte " << c.byte;
    EXPECT_EQ(Cp437::glyphs(GlyphForm::ascii)[byte], c.ascii) << "byte " << c.byte;
  }
  for (int byte = 0; byte <= 255; ++byte) {
    const auto value = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(Cp437::glyphs(GlyphForm::utf8)[value], Cp437::glyph(value)) << "byte " << byte;
  }
}

// Each glyph of an 8-bit or ASCII form is one byte an 8-bit terminal shows as a character: no
// C0 or C1 control, no DEL, and in the ASCII form nothing above 0x7E.
TEST(Cp437Test, EveryGlyphOfTheOneByteFormsIsOnePrintableByte) {
  for (const GlyphForm form : {GlyphForm::latin1, GlyphForm::latin9, GlyphForm::ascii}) {
    for (int byte = 0; byte <= 255; ++byte) {
      const std::string_view glyph = Cp437::glyphs(form)[static_cast<std::uint8_t>(byte)];
      ASSERT_EQ(glyph.size(), 1u) << "byte " << byte;
      const auto shown = static_cast<unsigned char>(glyph.front());
      EXPECT_TRUE(shown >= 0x20 && shown != 0x7F && !(shown >= 0x80 && shown <= 0x9F))
          << "byte " << byte << " form " << static_cast<int>(form);
      if (form == GlyphForm::ascii) {
        EXPECT_LT(shown, 0x7F) << "byte " << byte;
      }
    }
  }
}

#ifdef RATIOMON_HAVE_ICONV
// Each Latin form against the C library's own converter: a glyph the set has is shown as the
// set's character for it, and only a glyph the set lacks gets the ASCII form's stand-in.
TEST(Cp437Test, LatinFormsHoldEveryGlyphTheirSetHas) {
  const struct {
    const char* charset;
    GlyphForm form;
    int kept;  // how many glyphs of bytes 1 to 255 the set has
  } cases[] = {
      // Printable ASCII, ¶ and §, and 53 of the high half's letters and signs.
      {"ISO-8859-1", GlyphForm::latin1, 95 + 2 + 53},
      // The same but for ½ and ¼.
      {"ISO-8859-15", GlyphForm::latin9, 95 + 2 + 51},
  };
  for (const auto& c : cases) {
    const iconv_t converter = iconv_open(c.charset, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
      GTEST_SKIP() << "this C library has no " << c.charset << " converter";
    }
    int kept = 0;
    for (int byte = 1; byte <= 255; ++byte) {
      const auto value = static_cast<std::uint8_t>(byte);
      std::string in(Cp437::glyph(value));
      char out[8] = {};
      char* inAt = in.data();
      char* outAt = out;
      std::size_t inLeft = in.size();
      std::size_t outLeft = sizeof out;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
      const bool converted =
          iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1);
      const std::string_view shown = Cp437::glyphs(c.form)[value];
      if (converted) {
        ++kept;
        EXPECT_EQ(shown, std::string_view(out, outAt - out)) << c.charset << " byte " << byte;
      } else {
        EXPECT_EQ(shown, Cp437::glyphs(GlyphForm::ascii)[value]) << c.charset << " byte " << byte;
      }
    }
    EXPECT_EQ(kept, c.kept) << c.charset;
    iconv_close(converter);
  }
}

// The high half against the C library's own CP437 converter, where it has one.
TEST(Cp437Test, HighHalfMatchesIconv) {
  const iconv_t converter = iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    GTEST_SKIP() << "this C library has no CP437 converter";
  }
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    char in = static_cast<char>(byte);
    char out[8] = {};
    char* inAt = &in;
    char* outAt = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    ASSERT_NE(iconv(converter, &inAt, &inLeft, &outAt, &outLeft), static_cast<std::size_t>(-1));
    EXPECT_EQ(Cp437::glyph(static_cast<std::uint8_t>(byte)), std::string_view(out, outAt - out))
        << "byte 0x" << std::hex << byte;
  }
  iconv_close(converter);
}
#endif

}  // namespace
}  // namespace ratiomon
