/*
 * Puts each shown frame through the encoder and a terminal model held in memory, then compares the
 * two. update(), flush() and release() lead to show(), which encodes the frame as a step from
 * `sent_`, gives the bytes to send() for parsing and has expectShows() compare the screen. The
 * last frame and the bell count carry over from one call to the next. Once release() has set
 * `released_`, later calls show nothing.
 */
#include "terminal_model_display.h"

#include <algorithm>

#include "fuzz_check.h"
#include "platform/codecs/cp437.h"
#include "platform/codecs/frame_encoder.h"
#include "support/utf8.h"

namespace ratiomon::fuzzing {

namespace {

// The ANSI colour that shows each PC colour: PC orders blue, green, red, ANSI red, green, blue.
constexpr int kAnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

testing::VtScreen::Charset charsetOf(GlyphForm form) {
  switch (form) {
    case GlyphForm::latin1:
    case GlyphForm::latin9:
      return testing::VtScreen::Charset::eightBit;
    case GlyphForm::ascii:
      return testing::VtScreen::Charset::ascii;
    case GlyphForm::utf8:
      break;
  }
  return testing::VtScreen::Charset::utf8;
}

std::string where(int row, int column) {
  return std::to_string(row) + "," + std::to_string(column);
}

}  // namespace

TerminalModelDisplay::TerminalModelDisplay(TerminalSize size, int repaintEvery, std::uint8_t wanted,
                                           GlyphForm form)
    : size_(size),
      form_(form),
      repaintEvery_(repaintEvery),
      wanted_(wanted),
      screen_(size.rows, size.columns, charsetOf(form)) {}

bool TerminalModelDisplay::wantsFrame() {
  if (released_) {
    return false;
  }
  // With `wanted_` 5 (bits 0 and 2) the first and third of eight asks say yes, and the ninth ask
  // starts again at bit 0.
  const int bit = wantsAsked_++ % 8;
  return wanted_ == 0 || ((wanted_ >> bit) & 1u) != 0;
}

void TerminalModelDisplay::update(const ScreenFrame& frame) {
  if (!released_) {
    show(frame);
  }
}

void TerminalModelDisplay::flush(const ScreenFrame& frame) {
  if (!released_) {
    show(frame);
  }
}

void TerminalModelDisplay::release(const ScreenFrame& frame) {
  if (released_) {
    return;
  }
  // show() does not look at `released_`, so this last frame still goes out although the flag is
  // set first.
  released_ = true;
  show(frame);
  std::string bytes;
  FrameEncoder::encodeHandBack(frame, size_, bytes);
  send(bytes);
  fuzzCheck(screen_.cursorVisible() && screen_.autowrap(),
            "the hand-back leaves the cursor hidden or autowrap off");
  fuzzCheck(screen_.foreground() == testing::VtScreen::kDefaultColour &&
                screen_.background() == testing::VtScreen::kDefaultColour,
            "the hand-back leaves colours set");
  fuzzCheck(screen_.cursorColumn() == 1, "the hand-back leaves the cursor off column 1");
}

void TerminalModelDisplay::show(const ScreenFrame& frame) {
  for (const ScreenCell& cell : frame.cells) {
    // Both bounds must hold before expectShows() uses the colours as indexes into `kAnsiOfPc`.
    // Cells beyond the terminal's size are checked too.
    fuzzCheck(cell.foreground <= 15 && cell.background <= 7,
              "a screen cell holds a colour outside the palette");
  }
  ++frames_;
  // `frames_` already counts this frame, so a `repaintEvery_` of 3 repaints frames 3, 6 and 9. The
  // test for > 0 also keeps the remainder from dividing by zero.
  const bool repaint = repaintEvery_ > 0 && frames_ % repaintEvery_ == 0;
  std::string bytes;
  FrameEncoder::encode(hasSent_ ? &sent_ : nullptr, frame, size_, repaint, bytes, form_);
  // A frame rings at most once, however far the count has moved: from 2 to 5 is one expected bell.
  // This has to be worked out before `sent_` is overwritten.
  const bool rings = hasSent_ ? frame.bells > sent_.bells : frame.bells > 0;
  expectedBells_ += rings ? 1 : 0;
  sent_ = frame;
  hasSent_ = true;
  send(bytes);
  expectShows(frame);
  fuzzCheck(screen_.bells() == expectedBells_, "the bell rang other than once per new ring");
}

void TerminalModelDisplay::send(const std::string& bytes) {
  bytesSent_ += bytes.size();
  // The 8-bit and ASCII models reject what their terminals would take as controls themselves.
  fuzzCheck(form_ != GlyphForm::utf8 || testing::decodeUtf8(bytes).has_value(),
            "the display output is not valid UTF-8");
  if (!screen_.feed(bytes)) {
    fuzzFail("the terminal model rejects the display output: " + screen_.error());
  }
  fuzzCheck(screen_.idle(), "the display output ends inside a sequence");
}

void TerminalModelDisplay::expectShows(const ScreenFrame& frame) const {
  const int rows = std::min(size_.rows, kScreenRows);
  const int columns = std::min(size_.columns, kScreenColumns);
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const ScreenCell& cell = frame.at(row, column);
      const testing::VtScreen::Cell& shown = screen_.at(row, column);
      if (shown.glyph != Cp437::glyphs(form_)[cell.byte] ||
          shown.foreground != kAnsiOfPc[cell.foreground] ||
          shown.background != kAnsiOfPc[cell.background]) {
        fuzzFail("the terminal shows another cell at " + where(row, column) + " than the frame");
      }
    }
  }
  // A cursor outside the compared area is expected at its nearest edge, so row 0 counts as row 1.
  // std::clamp needs `rows` and `columns` to be at least 1.
  const int cursorRow = std::clamp(frame.cursorRow, 1, rows);
  const int cursorColumn = std::clamp(frame.cursorColumn, 1, columns);
  if (screen_.cursorRow() != cursorRow || screen_.cursorColumn() != cursorColumn) {
    fuzzFail("the terminal cursor is at " + where(screen_.cursorRow(), screen_.cursorColumn()) +
             ", not at the frame's " + where(cursorRow, cursorColumn));
  }
}

}  // namespace ratiomon::fuzzing
