/*
 * Gives PlainDisplay hand-made frames and reads back what reaches a pipe. Updates and flushes must
 * stay silent, the first release writes the screen as lines of text, and calls after it add
 * nothing. A second test releases into a pipe that has no reader.
 */
#include "platform/posix/plain_display.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace ratiomon {
namespace {

// Everything waiting in a non-blocking pipe.
std::string drain(int fd) {
  std::string bytes;
  char chunk[4096];
  ssize_t got;
  // An empty pipe ends the loop with -1 even while its write end is open; a blocking descriptor
  // would hang here.
  while ((got = read(fd, chunk, sizeof chunk)) > 0) {
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

// Rows and columns count from 1, and the bytes must fit in the row, as nothing here wraps them.
void put(ScreenFrame& frame, int row, int column, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    frame.at(row, column + static_cast<int>(i)) =
        ScreenCell{static_cast<std::uint8_t>(bytes[i]), 14, 4};
  }
}

TEST(PlainDisplayTest, ReleaseWritesTheScreenOnceAsTrimmedLines) {
  using namespace std::string_view_literals;
  // Rows must run from 1 without gaps, since the expected text is appended in table order. Inner
  // zero bytes become spaces and trailing ones are trimmed, but 0xff becomes a no-break space,
  // which stays.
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
  // Rows below the table are blank and still give one newline each.
  expected += std::string(kScreenRows - std::size(cases), '\n');

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  fcntl(ends[0], F_SETFL, O_NONBLOCK);
  PlainDisplay display(ends[1]);
  display.update(frame);
  display.flush(frame);
  EXPECT_EQ(drain(ends[0]), "") << "nothing is written during the run";
  display.release(frame);
  const std::string out = drain(ends[0]);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  display.release(frame);
  display.update(frame);
  EXPECT_EQ(drain(ends[0]), "") << "written only once";
  close(ends[0]);
  close(ends[1]);
}

TEST(PlainDisplayTest, WriteErrorsAreIgnored) {
  // By default SIGPIPE would kill the test process; ignored, the write fails with EPIPE instead.
  const auto previousPipeHandler = std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  PlainDisplay display(ends[1]);
  EXPECT_NO_THROW(display.release(ScreenFrame{}));
  close(ends[1]);
  std::signal(SIGPIPE, previousPipeHandler);
}

}  // namespace
}  // namespace ratiomon
