#include "support/vt_screen.h"

#include <gtest/gtest.h>

namespace ratiomon::testing {
namespace {

TEST(VtScreenTest, InterpretsTheSequencesItKnows) {
  VtScreen screen(4, 10);
  ASSERT_TRUE(screen.feed("\x1b[?25l\x1b[?7l\x1b[2;3H\x1b[93;41mAé\x1b[0m\a\x1b[4;10H█"));
  EXPECT_TRUE(screen.idle());
  EXPECT_FALSE(screen.cursorVisible());
  EXPECT_FALSE(screen.autowrap());
  EXPECT_EQ(screen.at(2, 3), (VtScreen::Cell{"A", 11, 1}));
  EXPECT_EQ(screen.at(2, 4), (VtScreen::Cell{"é", 11, 1}));
  EXPECT_EQ(screen.at(4, 10),
            (VtScreen::Cell{"█", VtScreen::kDefaultColour, VtScreen::kDefaultColour}));
  EXPECT_EQ(screen.bells(), 1);
  EXPECT_EQ(screen.cursorRow(), 4);
  EXPECT_EQ(screen.cursorColumn(), 10);

  ASSERT_TRUE(screen.feed("\x1b[H\x1b[2J\x1b[?25h\x1b[?7h\x1b[4H\r\n"));
  EXPECT_EQ(screen.at(2, 3).glyph, " ");
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_TRUE(screen.autowrap());
  EXPECT_EQ(screen.cursorRow(), 4);
  EXPECT_EQ(screen.scrolledLines(), 1);
}

TEST(VtScreenTest, CompletesASequenceSplitAcrossFeeds) {
  VtScreen screen(4, 10);
  ASSERT_TRUE(screen.feed("\x1b[3"));
  EXPECT_FALSE(screen.idle());
  ASSERT_TRUE(screen.feed(";2H\xe2\x96"));
  ASSERT_TRUE(screen.feed("\x88"));
  EXPECT_TRUE(screen.idle());
  EXPECT_EQ(screen.at(3, 2).glyph, "█");
}

// What a hostile record could try, and mistakes an encoder could make: none may pass.
TEST(VtScreenTest, RejectsEverythingElse) {
  using namespace std::string_view_literals;
  const std::string_view cases[] = {
      "\x1b]0;title\a"sv,  // OSC: set the window title
      "\x1b[6n"sv,         // DSR: make the terminal answer
      "\x1b[c"sv,          // DA: make the terminal answer
      "\x1b"
      "c"sv,               // RIS: reset the terminal
      "\x1bP1$r\x1b\\"sv,  // DCS
      "\x1b[1;31;4m"sv,    // SGR underline
      "\x1b[38;5;1m"sv,    // SGR 256 colours
      "\x1b[3J"sv,         // erase the scrollback
      "\x1b[?1049h"sv,     // alternate screen
      "\x1b[5;1H"sv,       // CUP below the screen
      "\x1b[1;11H"sv,      // CUP right of the screen
      "\x1b[1;1 q"sv,      // an intermediate byte
      "\x1b[1;1\nH"sv,     // a control byte inside a sequence
      "\xc2\x9b"
      "2J"sv,  // C1 CSI in UTF-8
      "\x9b"
      "2J"sv,            // C1 CSI as a raw byte
      "\xc0\x80"sv,      // overlong UTF-8
      "\xed\xa0\x80"sv,  // a surrogate
      "\x08"sv,          // BS
      "\t"sv,            // HT
      "\x7f"sv,          // DEL
      "\x00"sv,          // NUL
      "\x1b[1;10Hab"sv,  // text past the right edge
  };
  for (const std::string_view input : cases) {
    VtScreen screen(4, 10);
    EXPECT_FALSE(screen.feed(std::string(input)))
        << "accepted: " << ::testing::PrintToString(std::string(input));
    EXPECT_FALSE(screen.ok());
    EXPECT_FALSE(screen.feed("A")) << "went on after an error";
  }
}

// One byte a cell in the 8-bit sets, where the C1 range is control and not text; ASCII takes
// nothing above 0x7F; and a byte UTF-8 would take as the start of a sequence is a glyph of its
// own there.
TEST(VtScreenTest, EightBitAndAsciiSetsTakeOneByteACell) {
  const struct {
    VtScreen::Charset charset;
    std::string_view input;
    bool accepted;
  } cases[] = {
      {VtScreen::Charset::eightBit, "\xc3\xa5\xe2", true},  // three cells, no sequence
      {VtScreen::Charset::eightBit, "\xc3\x85", false},     // Å in UTF-8 holds NEL
      {VtScreen::Charset::eightBit, "\xa0\xff", true},
      {VtScreen::Charset::eightBit, "\x85", false},  // NEL
      {VtScreen::Charset::eightBit, "\x90", false},  // DCS
      {VtScreen::Charset::eightBit, "\x9f", false},  // APC
      {VtScreen::Charset::eightBit, "\x1b[1;10Hab", false},
      {VtScreen::Charset::ascii, "+-|#", true},
      {VtScreen::Charset::ascii, "\xa0", false},
      {VtScreen::Charset::ascii, "\xc3\x85", false},
      {VtScreen::Charset::utf8, "\xc3\x85", true},  // one cell
  };
  for (const auto& c : cases) {
    VtScreen screen(4, 10, c.charset);
    EXPECT_EQ(screen.feed(std::string(c.input)), c.accepted)
        << ::testing::PrintToString(std::string(c.input));
  }
  VtScreen latin(4, 10, VtScreen::Charset::eightBit);
  ASSERT_TRUE(latin.feed("\xc3\xa5\xe2"));
  EXPECT_TRUE(latin.idle());
  EXPECT_EQ(latin.at(1, 1).glyph, "\xc3");
  EXPECT_EQ(latin.at(1, 2).glyph, "\xa5");
  EXPECT_EQ(latin.at(1, 3).glyph, "\xe2");
  EXPECT_EQ(latin.cursorColumn(), 4);
  VtScreen unicode(4, 10);
  ASSERT_TRUE(unicode.feed("\xc3\x85"));
  EXPECT_EQ(unicode.at(1, 1).glyph, "Å");
  EXPECT_EQ(unicode.cursorColumn(), 2);
}

}  // namespace
}  // namespace ratiomon::testing
