#include "platform/codecs/terminal_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/terminal_output_file.h"
#include "platform/contracts/output_file.h"
#include "support/utf8.h"

namespace ratiomon {
namespace {

using namespace std::string_literals;

// The text a terminal gets for the pieces, one take() each, and the finish().
std::string shown(GlyphForm form, const std::vector<std::string>& pieces) {
  TerminalText text(form);
  std::string out;
  for (const std::string& piece : pieces) {
    out += text.take(piece);
  }
  return out + text.finish();
}

TEST(TerminalTextTest, EachFormShowsControlsAndHighBytesAsGlyphs) {
  const struct {
    const char* what;
    GlyphForm form;
    std::vector<std::string> pieces;
    std::string expected;
  } cases[] = {
      {"a log line as it is",
       GlyphForm::utf8,
       {"JOHN DOE     LEECH OLDSEC:10 \r\n"},
       "JOHN DOE     LEECH OLDSEC:10 \r\n"},
      {"a log line in ASCII", GlyphForm::ascii, {"A~ {|}\r\n\r\n"}, "A~ {|}\r\n\r\n"},
      {"a clear-screen sequence", GlyphForm::utf8, {"\x1b[2J\x1b]0;X\a"}, "←[2J←]0;X•"},
      {"the same in ASCII", GlyphForm::ascii, {"\x1b[2J\x1b]0;X\a"}, "?[2J?]0;X?"},
      {"C1 bytes", GlyphForm::utf8, {"\x85\x90\x9b\x9d"}, "àÉ¢¥"},
      {"C1 bytes in Latin-1", GlyphForm::latin1, {"\x85\x90\x9b\x9d"}, "\xe0\xc9\xa2\xa5"},
      {"C1 bytes in Latin-9", GlyphForm::latin9, {"\x8f\x99\xab"}, "\xc5\xd6%"},
      {"C1 bytes in ASCII", GlyphForm::ascii, {"\x85\x90\x9b\x9d"}, "aEcY"},
      {"box drawing and shades", GlyphForm::utf8, {"\xc9\xcd\xbb\xb0\xdb"}, "╔═╗░█"},
      {"the same in ASCII", GlyphForm::ascii, {"\xc9\xcd\xbb\xb0\xdb"}, "+-+##"},
      {"NUL, tab, DEL and 255", GlyphForm::utf8, {"\0\t\x7f\xff"s}, " ○⌂\u00a0"},
      {"a lone CR", GlyphForm::utf8, {"AB\rCD"}, "AB♪CD"},
      {"a lone line feed", GlyphForm::utf8, {"AB\nCD"}, "AB◙CD"},
      {"LF CR is no line end", GlyphForm::utf8, {"A\n\rB"}, "A◙♪B"},
      {"CR CR LF", GlyphForm::utf8, {"A\r\r\n"}, "A♪\r\n"},
      {"a lone CR in ASCII", GlyphForm::ascii, {"A\rB\nC"}, "A?B?C"},
      {"CR LF split between pieces", GlyphForm::utf8, {"A\r", "\nB"}, "A\r\nB"},
      {"a CR ending a piece, then more", GlyphForm::utf8, {"A\r", "B"}, "A♪B"},
      {"a CR ending a piece, then a CR LF", GlyphForm::utf8, {"A\r", "\r\n"}, "A♪\r\n"},
      {"a CR at the very end", GlyphForm::utf8, {"A", "\r"}, "A♪"},
      {"empty pieces keep the CR held", GlyphForm::utf8, {"A\r", "", "\n"}, "A\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(c.form, c.pieces), c.expected) << c.what;
  }
}

// Every byte value alone, and every pair of byte values, keeps to the form's rule: no control
// byte at all (a CR LF pair aside), no byte 0x80 to 0x9F in the 8-bit forms, none above 0x7F in
// ASCII, and in UTF-8 valid UTF-8 with no C1 code point.
TEST(TerminalTextTest, NoByteValueReachesATerminalAsAControl) {
  for (const GlyphForm form :
       {GlyphForm::utf8, GlyphForm::latin1, GlyphForm::latin9, GlyphForm::ascii}) {
    SCOPED_TRACE(static_cast<int>(form));
    for (int first = 0; first < 256; ++first) {
      for (int second = 0; second < 256; ++second) {
        const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
        std::string out = shown(form, {bytes});
        if (bytes == "\r\n") {
          ASSERT_EQ(out, "\r\n");
          continue;
        }
        for (const char byte : out) {
          const auto value = static_cast<unsigned char>(byte);
          ASSERT_TRUE(value >= 0x20 && value != 0x7F) << first << " " << second;
          if (form == GlyphForm::latin1 || form == GlyphForm::latin9) {
            ASSERT_FALSE(value >= 0x80 && value <= 0x9F) << first << " " << second;
          }
          if (form == GlyphForm::ascii) {
            ASSERT_LT(value, 0x80) << first << " " << second;
          }
        }
        if (form == GlyphForm::utf8) {
          const auto decoded = testing::decodeUtf8(out);
          ASSERT_TRUE(decoded.has_value()) << first << " " << second;
          ASSERT_EQ(decoded->size(), 2u) << "one character a byte";
          for (const char32_t point : *decoded) {
            ASSERT_FALSE(point >= 0x80 && point <= 0x9F) << first << " " << second;
          }
        } else {
          ASSERT_EQ(out.size(), 2u) << "one character a byte";
        }
      }
    }
  }
}

// A record's field is shown as glyphs whole: CR, LF and CR LF in it are no line ends, and a CR
// held from the text before it is none either; the text after it keeps its own line ends.
TEST(TerminalTextTest, AFieldShowsEveryByteAsItsGlyph) {
  const struct {
    const char* what;
    std::string before;  // taken as text first
    std::string field;
    std::string after;  // taken as text last
    std::string expected;
  } cases[] = {
      {"a plain name", "", "JOHN DOE", " L\r\n", "JOHN DOE L\r\n"},
      {"CR LF in the name", "", "EVE\r\nFORGED", " L\r\n", "EVE♪◙FORGED L\r\n"},
      {"the name ends in CR, the text goes on with LF", "", "A\r", "\nB\r\n", "A♪◙B\r\n"},
      {"a CR held from the text", "X\r", "\nY", "\r\n", "X♪◙Y\r\n"},
      {"escapes and C1 bytes", "", "\x1b[2J\x9b\x85", "\r\n", "←[2J¢à\r\n"},
  };
  for (const auto& c : cases) {
    TerminalText text(GlyphForm::utf8);
    std::string out = text.take(c.before);
    out += text.takeField(c.field);
    out += text.take(c.after);
    out += text.finish();
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

// Every pair of byte values in a field, in every form: not one control byte comes out.
TEST(TerminalTextTest, NoByteValueOfAFieldReachesATerminalAsAControl) {
  for (const GlyphForm form :
       {GlyphForm::utf8, GlyphForm::latin1, GlyphForm::latin9, GlyphForm::ascii}) {
    SCOPED_TRACE(static_cast<int>(form));
    for (int first = 0; first < 256; ++first) {
      for (int second = 0; second < 256; ++second) {
        TerminalText text(form);
        const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
        const std::string out = text.takeField(bytes) + text.finish();
        for (const char byte : out) {
          const auto value = static_cast<unsigned char>(byte);
          ASSERT_TRUE(value >= 0x20 && value != 0x7F) << first << " " << second;
        }
      }
    }
  }
}

// What an output file underneath was given, call by call.
class RecordingOutput final : public OutputFile {
 public:
  explicit RecordingOutput(std::vector<std::string>& calls) : calls_(calls) {}
  void write(std::string_view bytes) override { calls_.push_back("write:" + std::string(bytes)); }
  void writeNow(std::string_view bytes) override { calls_.push_back("now:" + std::string(bytes)); }
  void sync() override { calls_.push_back("sync"); }
  void close() override { calls_.push_back("close"); }

 private:
  std::vector<std::string>& calls_;
};

TEST(TerminalOutputFileTest, SendsTheTerminalTextThroughTheSameCalls) {
  std::vector<std::string> calls;
  TerminalOutputFile file(std::make_unique<RecordingOutput>(calls), GlyphForm::utf8);
  file.write("HEADER\r\n");
  file.writeNow("\x1b[31mX\r\n");
  file.writeNow("END\r");
  file.close();
  const std::vector<std::string> expected = {"write:HEADER\r\n", "now:←[31mX\r\n", "now:END",
                                             "write:♪", "close"};
  EXPECT_EQ(calls, expected);
}

// A line with a field goes through the call it came by, the field as glyphs and the rest as
// text, in one piece.
TEST(TerminalOutputFileTest, AFieldLineGoesAsOnePieceThroughItsCall) {
  std::vector<std::string> calls;
  TerminalOutputFile file(std::make_unique<RecordingOutput>(calls), GlyphForm::utf8);
  file.writeFieldLineNow("AB\r\nCD LEECH\r\n", 6);
  file.writeFieldLine("\n\x1b     L\r\n", 2);
  file.sync();
  file.close();
  const std::vector<std::string> expected = {"now:AB♪◙CD LEECH\r\n", "write:◙←     L\r\n", "sync",
                                             "write:", "close"};
  EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace ratiomon
