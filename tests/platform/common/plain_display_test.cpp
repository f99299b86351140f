/*
 * Checks that a display for plain output stays silent while frames are updated and flushed, and
 * turns the frame given to release into text. Each test fills a ScreenFrame through put, then
 * compares what the write callback gathered in Written with lines built by hand. Rows and columns
 * count from 1.
 */
#include "platform/common/plain_display.h"

#include <gtest/gtest.h>

#include <string>

namespace ratiomon {
namespace {

void put(ScreenFrame& frame, int row, int column, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    frame.at(row, column + static_cast<int>(i)) =
        ScreenCell{static_cast<std::uint8_t>(bytes[i]), 14, 4};
  }
}

// The text written, and how many writes brought it.
struct Written {
  std::string text;
  int writes = 0;
  // The callback holds a pointer to this object, so a Written must stay in place and outlive the
  // display that calls it.
  PlainDisplay::Write call() {
    return [this](std::string_view bytes) {
      text += bytes;
      ++writes;
    };
  }
};

TEST(PlainDisplayTest, ReleaseWritesTheScreenOnceAsTrimmedLines) {
  using namespace std::string_view_literals;
  // The rows must run from 1 without a gap, since the expected text is joined in this order. The
  // sv suffix keeps zero bytes, which show as blanks: "a\0b\0\0" gives "a b", its last two
  // trimmed, while 0xFF in column 80 is a no-break space and stays.
  const struct {
    int row;
    int column;
    std::string_view bytes;
    std::string line;
  } cases[] = {
      {1, 2, "RECORD #:   "sv, " RECORD #:"},
      {2, 1, "\0\0\0\0"sv, ""},
      {3, 14,
       " A\x1b[2J\x9b"
       "6n\aB"sv,
       std::string(13, ' ') + " A←[2J¢6n•B"},
      {4, 80, "\xff"sv, std::string(79, ' ') + "\u00a0"},
      {5, 1, "a\0b\0\0"sv, "a b"},
      {6, 1, "\xc9\xcd\xbb"sv, "╔═╗"},
  };
  ScreenFrame frame;
  for (ScreenCell& cell : frame.cells) {
    cell = ScreenCell{' ', 15, 1};
  }
  std::string expected;
  for (const auto& c : cases) {
    put(frame, c.row, c.column, c.bytes);
    expected += c.line + "\n";
  }
  // Six cases leave 19 of the 25 rows, each a bare line end.
  expected += std::string(kScreenRows - std::size(cases), '\n');

  Written written;
  PlainDisplay display("\n", written.call());
  display.update(frame);
  display.flush(frame);
  EXPECT_EQ(written.writes, 0) << "nothing is written during the run";
  EXPECT_FALSE(display.wantsFrame());
  display.release(frame);
  EXPECT_EQ(written.text, expected);
  EXPECT_EQ(written.text.find('\x1b'), std::string::npos);
  EXPECT_EQ(written.writes, 1) << "the screen goes out in one write";
  display.release(frame);
  display.update(frame);
  EXPECT_EQ(written.writes, 1) << "written only once";
}

// Windows ends each line with CR LF; an empty line is the line end alone.
TEST(PlainDisplayTest, EachLineEndsWithTheSystemsLineEnd) {
  ScreenFrame frame;
  put(frame, 1, 1, "TOP");
  put(frame, 25, 3, "BOTTOM");
  Written written;
  PlainDisplay("\r\n", written.call()).release(frame);
  std::string expected = "TOP\r\n";
  for (int row = 2; row < kScreenRows; ++row) {
    expected += "\r\n";
  }
  // Starting in column 3 leaves two leading blanks, which are kept.
  expected += "  BOTTOM\r\n";
  EXPECT_EQ(written.text, expected);
}

}  // namespace
}  // namespace ratiomon
