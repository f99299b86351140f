#include "platform/codecs/frame_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/codecs/cp437.h"
#include "support/utf8.h"
#include "support/vt_screen.h"

namespace ratiomon {
namespace {

using testing::VtScreen;

// The ANSI colour that shows each PC colour: PC orders blue, green, red, ANSI red, green,
// blue. PC 6 is brown, shown as ANSI yellow; PC 14 is yellow, shown as bright yellow.
constexpr int kAnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Cells that run through every byte value and every colour pair.
ScreenFrame everyByteFrame() {
  ScreenFrame frame;
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
    frame.cells[i] =
        ScreenCell{static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i % 16),
                   static_cast<std::uint8_t>((i / 16) % 8)};
  }
  frame.cursorRow = 24;
  frame.cursorColumn = 81;
  return frame;
}

// The status screen's look: bright white on blue with some yellow on red.
ScreenFrame statusFrame() {
  ScreenFrame frame;
  for (ScreenCell& cell : frame.cells) {
    cell = ScreenCell{' ', 15, 1};
  }
  const std::string_view label = "RECORD #:";
  for (std::size_t i = 0; i < label.size(); ++i) {
    frame.at(2, 2 + static_cast<int>(i)).byte = static_cast<std::uint8_t>(label[i]);
  }
  for (int column = 14; column < 22; ++column) {
    frame.at(2, column) = ScreenCell{'7', 14, 4};
  }
  const std::string_view leeches = "LEECHES:";
  for (std::size_t i = 0; i < leeches.size(); ++i) {
    frame.at(24, 2 + static_cast<int>(i)).byte = static_cast<std::uint8_t>(leeches[i]);
  }
  frame.cursorRow = 3;
  frame.cursorColumn = 1;
  return frame;
}

std::string encode(const ScreenFrame* previous, const ScreenFrame& next, TerminalSize size,
                   bool repaint = false, GlyphForm form = GlyphForm::utf8) {
  std::string out;
  FrameEncoder::encode(previous, next, size, repaint, out, form);
  return out;
}

// Every cell of the frame that fits on the terminal shows its glyph in its colours.
void expectShows(const VtScreen& screen, const ScreenFrame& frame,
                 GlyphForm form = GlyphForm::utf8) {
  const int rows = std::min(screen.rows(), kScreenRows);
  const int columns = std::min(screen.columns(), kScreenColumns);
  int wrong = 0;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const ScreenCell& cell = frame.at(row, column);
      const VtScreen::Cell expected{std::string(Cp437::glyphs(form)[cell.byte]),
                                    kAnsiOfPc[cell.foreground], kAnsiOfPc[cell.background]};
      if (screen.at(row, column) != expected && ++wrong <= 5) {
        ADD_FAILURE() << "cell " << row << "," << column << " shows "
                      << screen.at(row, column).glyph << " " << screen.at(row, column).foreground
                      << "/" << screen.at(row, column).background << ", not " << expected.glyph
                      << " " << expected.foreground << "/" << expected.background;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(FrameEncoderTest, FirstFrameShowsTheVisiblePartOnAnyTerminalSize) {
  const struct {
    TerminalSize size;
    int cursorRow;  // where the model's cursor at row 24, column 81 shows
    int cursorColumn;
  } cases[] = {
      {{25, 80}, 24, 80},  {{24, 80}, 24, 80}, {{20, 60}, 20, 60},
      {{30, 100}, 24, 80}, {{1, 1}, 1, 1},
  };
  const ScreenFrame frame = everyByteFrame();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.rows) + "x" + std::to_string(c.size.columns));
    VtScreen screen(c.size.rows, c.size.columns);
    // Whatever the shell left on the terminal must go.
    const std::string rows = std::to_string(c.size.rows);
    const std::string columns = std::to_string(c.size.columns);
    ASSERT_TRUE(screen.feed("\x1b[" + rows + "H$\x1b[1;" + columns + "H$"));
    // The strict screen also rejects any cursor move or text outside the terminal.
    ASSERT_TRUE(screen.feed(encode(nullptr, frame, c.size))) << screen.error();
    EXPECT_TRUE(screen.idle());
    expectShows(screen, frame);
    for (int row = 1; row <= c.size.rows; ++row) {
      for (int column = 1; column <= c.size.columns; ++column) {
        if (row > kScreenRows || column > kScreenColumns) {
          ASSERT_EQ(screen.at(row, column), VtScreen::Cell{}) << row << "," << column;
        }
      }
    }
    EXPECT_FALSE(screen.cursorVisible());
    EXPECT_FALSE(screen.autowrap());
    EXPECT_EQ(screen.cursorRow(), c.cursorRow);
    EXPECT_EQ(screen.cursorColumn(), c.cursorColumn);
    EXPECT_EQ(screen.bells(), 0);
  }
}

TEST(FrameEncoderTest, ColoursFollowThePcToAnsiMapping) {
  const struct {
    int pc;
    std::string_view foreground;
    std::string_view background;
  } cases[] = {
      {0, "30", "40"}, {1, "34", "44"}, {2, "32", "42"}, {3, "36", "46"},
      {4, "31", "41"}, {5, "35", "45"}, {6, "33", "43"}, {7, "37", "47"},
      {8, "90", ""},   {9, "94", ""},   {10, "92", ""},  {11, "96", ""},
      {12, "91", ""},  {13, "95", ""},  {14, "93", ""},  {15, "97", ""},
  };
  for (const auto& c : cases) {
    ScreenFrame frame;
    frame.at(1, 1) = ScreenCell{'X', static_cast<std::uint8_t>(c.pc), 0};
    EXPECT_NE(encode(nullptr, frame, {25, 80}).find("\x1b[" + std::string(c.foreground) + ";40mX"),
              std::string::npos)
        << "foreground " << c.pc;
    if (!c.background.empty()) {
      frame.at(1, 1) = ScreenCell{'X', 15, static_cast<std::uint8_t>(c.pc)};
      EXPECT_NE(
          encode(nullptr, frame, {25, 80}).find("\x1b[97;" + std::string(c.background) + "mX"),
          std::string::npos)
          << "background " << c.pc;
    }
  }
}

TEST(FrameEncoderTest, OneChangeSendsOnlyAFewBytes) {
  const struct {
    const char* name;
    int row;
    int column;
    ScreenCell cell;
    int cursorRow;
    int cursorColumn;
  } cases[] = {
      {"new byte, same colours", 12, 14, {'5', 14, 4}, 3, 1},
      {"same byte, new colours", 2, 2, {'R', 14, 4}, 3, 1},
      {"bottom right cell", 25, 80, {0xDB, 7, 0}, 3, 1},
      {"top left cell", 1, 1, {'*', 15, 1}, 3, 1},
      {"next to the cursor", 3, 1, {'A', 15, 1}, 3, 2},
      {"cursor only", 0, 0, {}, 24, 81},
  };
  const ScreenFrame before = statusFrame();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenFrame after = before;
    if (c.row != 0) {
      after.at(c.row, c.column) = c.cell;
    }
    after.cursorRow = c.cursorRow;
    after.cursorColumn = c.cursorColumn;
    VtScreen screen(25, 80);
    ASSERT_TRUE(screen.feed(encode(nullptr, before, {25, 80})));
    const std::string change = encode(&before, after, {25, 80});
    EXPECT_LE(change.size(), 32u) << ::testing::PrintToString(change);
    ASSERT_TRUE(screen.feed(change)) << screen.error();
    expectShows(screen, after);
    EXPECT_EQ(screen.cursorRow(), std::min(c.cursorRow, 25));
    EXPECT_EQ(screen.cursorColumn(), std::min(c.cursorColumn, 80));
  }
}

TEST(FrameEncoderTest, NothingChangedSendsNothing) {
  const ScreenFrame frame = statusFrame();
  EXPECT_EQ(encode(&frame, frame, {25, 80}), "");
  // Changes outside a small terminal are not sent either.
  ScreenFrame hidden = frame;
  hidden.at(22, 70).byte = 'Z';
  EXPECT_EQ(encode(&frame, hidden, {20, 60}), "");
}

// A long run of small changes, each sent as a difference, keeps the terminal equal to the
// model, on a full terminal and on a clipped one.
TEST(FrameEncoderTest, ChangesKeepTheTerminalEqualToTheModel) {
  for (const TerminalSize size : {TerminalSize{25, 80}, TerminalSize{20, 60}}) {
    SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
    ScreenFrame frame = statusFrame();
    VtScreen screen(size.rows, size.columns);
    ASSERT_TRUE(screen.feed(encode(nullptr, frame, size)));
    std::uint32_t seed = 12345;
    const auto random = [&seed](int range) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(range));
    };
    for (int step = 0; step < 200; ++step) {
      const ScreenFrame previous = frame;
      const int changes = 1 + random(6);
      for (int i = 0; i < changes; ++i) {
        const int row = 1 + random(kScreenRows);
        const int column = 1 + random(kScreenColumns);
        const int length = 1 + random(10);
        for (int c = column; c < std::min(column + length, kScreenColumns + 1); ++c) {
          frame.at(row, c) = ScreenCell{static_cast<std::uint8_t>(random(256)),
                                        static_cast<std::uint8_t>(random(16)),
                                        static_cast<std::uint8_t>(random(8))};
        }
      }
      frame.cursorRow = 1 + random(kScreenRows);
      frame.cursorColumn = 1 + random(kScreenColumns + 1);
      ASSERT_TRUE(screen.feed(encode(&previous, frame, size)))
          << "step " << step << ": " << screen.error();
      expectShows(screen, frame);
      ASSERT_FALSE(::testing::Test::HasFailure()) << "step " << step;
      EXPECT_EQ(screen.cursorRow(), std::min(frame.cursorRow, size.rows));
      EXPECT_EQ(screen.cursorColumn(), std::min(frame.cursorColumn, size.columns));
    }
  }
}

TEST(FrameEncoderTest, BellRingsOncePerFrameThatRangIt) {
  const struct {
    bool hasPrevious;
    std::uint64_t previousBells;
    std::uint64_t bells;
    bool repaint;
    int rings;
  } cases[] = {
      {false, 0, 0, false, 0}, {false, 0, 3, false, 1}, {true, 2, 2, false, 0},
      {true, 2, 3, false, 1},  {true, 2, 9, false, 1},  {true, 2, 3, true, 1},
      {true, 2, 2, true, 0},
  };
  for (const auto& c : cases) {
    ScreenFrame previous = statusFrame();
    previous.bells = c.previousBells;
    ScreenFrame next = previous;
    next.bells = c.bells;
    next.at(5, 5).byte = 'B';
    const std::string out = encode(c.hasPrevious ? &previous : nullptr, next, {25, 80}, c.repaint);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), c.rings)
        << c.previousBells << " to " << c.bells << (c.repaint ? ", repaint" : "");
  }
}

// A username can hold any byte, including whole escape sequences. They are shown as glyphs:
// every ESC in the output starts one of the encoder's own sequences, which the strict screen
// checks, and the output is valid UTF-8 without controls of its own.
TEST(FrameEncoderTest, HostileBytesShowAsGlyphsOnly) {
  ScreenFrame hostile = everyByteFrame();
  const std::string_view attacks[] = {
      "\x1b]0;owned\a",
      "\x1b]52;c;Y2xpcA==\x1b\\",
      "\x1b[6n",
      "\x9b"
      "2J",
      "\x1b"
      "c",
      "\x1b[?1049h",
      "\x1bP+q544e\x1b\\",
      "\r\n\x0c\x08\x7f",
  };
  int row = 3;
  for (const std::string_view attack : attacks) {
    for (std::size_t i = 0; i < attack.size(); ++i) {
      hostile.at(row, 14 + static_cast<int>(i)).byte = static_cast<std::uint8_t>(attack[i]);
    }
    row += 2;
  }
  const ScreenFrame plain = statusFrame();
  const std::string outputs[] = {encode(nullptr, hostile, {25, 80}),
                                 encode(&plain, hostile, {25, 80})};
  for (const std::string& out : outputs) {
    VtScreen screen(25, 80);
    ASSERT_TRUE(screen.feed(encode(nullptr, plain, {25, 80})));
    ASSERT_TRUE(screen.feed(out)) << screen.error();
    EXPECT_TRUE(screen.idle());
    expectShows(screen, hostile);
    EXPECT_EQ(screen.bells(), 0);
    const auto decoded = testing::decodeUtf8(out);
    ASSERT_TRUE(decoded.has_value());
    for (const char32_t point : *decoded) {
      ASSERT_TRUE(point >= 0x20 || point == 0x1B) << "control U+" << std::hex << int(point);
      ASSERT_FALSE(point >= 0x7F && point <= 0x9F) << "control U+" << std::hex << int(point);
    }
  }
}

// In a terminal of an 8-bit set no byte 0x80 to 0x9F may come out, and in one of ASCII no byte
// above 0x7F: each cell is its form's glyph, one byte for one cell, whether the frame is sent
// whole or as changes.
TEST(FrameEncoderTest, EachGlyphFormKeepsToItsTerminalsSet) {
  const struct {
    GlyphForm form;
    VtScreen::Charset charset;
    unsigned char highestByte;
  } cases[] = {
      {GlyphForm::latin1, VtScreen::Charset::eightBit, 0xFF},
      {GlyphForm::latin9, VtScreen::Charset::eightBit, 0xFF},
      {GlyphForm::ascii, VtScreen::Charset::ascii, 0x7E},
  };
  const ScreenFrame every = everyByteFrame();
  const ScreenFrame plain = statusFrame();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.form));
    const std::string whole = encode(&plain, every, {25, 80}, true, c.form);
    const std::string changes = encode(&plain, every, {25, 80}, false, c.form);
    for (const std::string& out : {whole, changes}) {
      VtScreen screen(25, 80, c.charset);
      ASSERT_TRUE(screen.feed(encode(nullptr, plain, {25, 80}, false, c.form))) << screen.error();
      ASSERT_TRUE(screen.feed(out)) << screen.error();
      EXPECT_TRUE(screen.idle());
      expectShows(screen, every, c.form);
      for (const char byte : out) {
        const auto value = static_cast<unsigned char>(byte);
        ASSERT_LE(value, c.highestByte);
        ASSERT_FALSE(value >= 0x80 && value <= 0x9F);
      }
    }
  }
}

TEST(FrameEncoderTest, HandBackLeavesThePromptBelowTheDisplay) {
  const struct {
    TerminalSize size;
    int promptRow;
    int scrolled;
  } cases[] = {
      {{30, 80}, 25, 0},  // row 25 of the status screen is blank
      {{25, 80}, 25, 0},
      {{24, 80}, 24, 1},  // row 24 is the terminal's last: scroll once
      {{20, 60}, 3, 0},   // nothing below row 2 is in view
  };
  const ScreenFrame frame = statusFrame();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.rows) + "x" + std::to_string(c.size.columns));
    VtScreen screen(c.size.rows, c.size.columns);
    std::string out = encode(nullptr, frame, c.size);
    FrameEncoder::encodeHandBack(frame, c.size, out);
    ASSERT_TRUE(screen.feed(out)) << screen.error();
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_TRUE(screen.autowrap());
    EXPECT_EQ(screen.foreground(), VtScreen::kDefaultColour);
    EXPECT_EQ(screen.background(), VtScreen::kDefaultColour);
    EXPECT_EQ(screen.cursorRow(), c.promptRow);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.scrolledLines(), c.scrolled);
    // The display stays: the label is still there, one row higher when the terminal scrolled.
    EXPECT_EQ(screen.rowText(2 - c.scrolled).substr(0, 10), " RECORD #:");
  }
}

TEST(FrameEncoderTest, HandBackAfterATrapMessageKeepsTheMessageInView) {
  ScreenFrame frame;
  const std::string message = "COULD NOT FIND 'RATIOMON.CFG' IN CURRENT DIRECTORY...";
  for (std::size_t i = 0; i < message.size(); ++i) {
    frame.at(1, static_cast<int>(i) + 1).byte = static_cast<std::uint8_t>(message[i]);
  }
  frame.at(3, 5).byte = 0;  // a zero byte shows as a blank and counts as one
  const TerminalSize size{25, 80};
  VtScreen screen(size.rows, size.columns);
  std::string out = encode(nullptr, frame, size);
  FrameEncoder::encodeHandBack(frame, size, out);
  ASSERT_TRUE(screen.feed(out)) << screen.error();
  EXPECT_EQ(screen.cursorRow(), 2);
  EXPECT_EQ(screen.scrolledLines(), 0);
  EXPECT_EQ(screen.rowText(1).substr(0, message.size()), message);
}

}  // namespace
}  // namespace ratiomon
