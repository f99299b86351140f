#pragma once

#include <array>
#include <cstddef>

#include "files/record_values.h"
#include "files/user_record.h"
#include "platform/screen_frame.h"
#include "report/number_text.h"
#include "report/text_screen.h"
#include "rules/run_totals.h"

namespace ratiomon {

// The full-screen status display of a run: a template of labels in bright white on blue, laid
// once, and over it the values of each record in yellow on red. Colours are never reset and
// labels never redrawn. Owns the screen model it draws on.
//
// Drawing a record costs far more than reading it, and most frames are never seen: a terminal
// shows about 30 a second, a non-terminal only the last. So a record whose frame nobody will
// see is only noted, when drawing it later provably leaves the same screen; frame() and
// screen() draw the noted record first, so whatever reads the screen finds exactly what drawing
// every record would have made of it.
class StatusScreen {
 public:
  // Whether anybody looks at the frame this record makes before the next one is shown.
  enum class Frame { seen, unseen };

  void drawTemplate();

  // Shows one record's values and the counts so far; the password is shown as 21 asterisks.
  // With Frame::unseen the record may be only noted. Returns whether the screen was drawn now.
  // Raises the failures of RunTotals::leechPercent, with the screen as drawing would leave it.
  bool showRecord(float recordNumber, bool updated, const UserRecord& record,
                  const RecordValues& values, const RunTotals& totals, Frame frame = Frame::seen);

  // The screen as drawing every record shown so far makes it.
  const ScreenFrame& frame();

  // The writer, for what the run writes over the status screen (its failure messages): it
  // writes onto the screen that drawing every record makes.
  TextScreen& screen();

  // Values whose text width is followed by the screen: the ones with a filler after them and
  // the counts of the last row.
  static constexpr std::size_t kSizedSlots = 13;

 private:
  using Widths = std::array<int, kSizedSlots>;

  // The numbers one record shows.
  struct Numbers {
    float recordNumber = 0;
    bool updated = false;
    RecordValues values;
    RunTotals totals;
  };

  // Notes the record instead of drawing it, when that is safe; false when it must be drawn.
  bool note(const UserRecord& record, const Numbers& numbers);
  // Draws the noted record, if there is one.
  void catchUp();
  void draw(const UserRecord& record, const Numbers& numbers);
  float leechPercent(const RunTotals& totals);

  TextScreen screen_;
  // The last record noted instead of drawn: only the bytes the screen shows are copied.
  bool noted_ = false;
  UserRecord notedRecord_;
  Numbers notedNumbers_;
  // Among the records noted since the screen was drawn, for each sized value: the widest text,
  // and for values, the largest magnitude of the short whole numbers, whose texts are the
  // widest.
  Widths widest_{};
  std::array<float, kSizedSlots> largest_{};
  // The text lengths of the numbers of each sized value, as last worked out; no value shows
  // more than two numbers.
  struct LengthMemo {
    float value = 0;
    std::size_t length = NumberText::length(0);
    // Whole numbers from `from` up to below `to` have the same length: a count or a record
    // number that moves on by one seldom changes it.
    float from = 0;
    float to = 10;
    std::size_t of(float number);
  };
  std::array<std::array<LengthMemo, 2>, kSizedSlots> lengths_{};
  // The last percentage worked out, and the counts it came from.
  bool percentKnown_ = false;
  float percentLeeches_ = 0;
  float percentUsers_ = 0;
  float percent_ = 0;
};

}  // namespace ratiomon
