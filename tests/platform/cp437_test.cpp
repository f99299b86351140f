/*
 * Checks the mapping between code page 437 bytes and Unicode in both directions. Chosen glyphs and
 * printable ASCII are compared with literals; all 256 bytes are then tested for one non-control
 * code point each and for the way back through unicode and byteOf. Where iconv is present and
 * knows the code page, it serves as an independent reference for the upper half.
 */
#include "platform/cp437.h"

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
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the loop.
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
    // Bytes 0x00 and 0x20 share the space, so the way back can give only one of them, 0x20; 0xFF
    // has U+00A0 and returns to itself.
    EXPECT_EQ(Cp437::byteOf(Cp437::unicode(value)), byte == 0 ? 0x20 : byte) << "byte " << byte;
  }
  EXPECT_EQ(Cp437::byteOf(U'\u20ac'), -1) << "the euro sign has no glyph in code page 437";
  EXPECT_EQ(Cp437::byteOf(U'\U0001F600'), -1);
}

#ifdef RATIOMON_HAVE_ICONV
// The high half against the C library's own CP437 converter, where it has one.
TEST(Cp437Test, HighHalfMatchesIconv) {
  const iconv_t converter = iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    GTEST_SKIP() << "this C library has no CP437 converter";
  }
  // The lower half is left out because iconv turns bytes below 0x20 into control characters, not
  // glyphs.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    char in = static_cast<char>(byte);
    char out[8] = {};
    // iconv moves both pointers and lowers both counts, so they are set anew for each byte; outAt
    // - out is then the length written, 3 for 0xDB.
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
