#pragma once

#include <array>
#include <optional>

#include "files/record_values.h"
#include "files/user_record.h"
#include "report/text_screen.h"
#include "rules/run_totals.h"

namespace ratiomon {

// The full-screen status display of a run: a template of labels in bright white on blue, laid
// once, and over it the values of each record in yellow on red. Colours are never reset and
// labels never redrawn.
//
// Drawing a record costs far more than reading it, and most frames are never seen: a terminal
// shows about 30 a second, a non-terminal only the last. So a record may be skipped instead of
// drawn, when that provably changes no later frame; the screen then catches up at the next
// showRecord or showSkipped, and is exactly what drawing every record would have made it.
class StatusScreen {
 public:
  explicit StatusScreen(TextScreen& screen) : screen_(screen) {}

  void drawTemplate();

  // Draws one record's values and the counts so far. The password is shown as 21 asterisks.
  void showRecord(float recordNumber, bool updated, const UserRecord& record,
                  const RecordValues& values, const RunTotals& totals);

  // Remembers the record instead of drawing it, when that is safe: its text fields hold no
  // byte that acts on the display, every value fits the cells a 16-bit value takes, and the
  // counts are whole numbers whose texts only grow. Returns false, and does nothing, when the
  // record must be drawn.
  bool skipRecord(float recordNumber, bool updated, const UserRecord& record,
                  const RecordValues& values, const RunTotals& totals);

  // Draws the last skipped record, if there is one: the screen is then as if every record had
  // been shown. Needed before anything else is drawn or the screen is handed on.
  void showSkipped();

 private:
  // The values that are followed by four blanks in label colours, which wipe what a longer
  // value of an earlier record left.
  static constexpr std::size_t kFilledValues = 10;
  using Widths = std::array<int, kFilledValues>;

  struct Skipped {
    float recordNumber;
    bool updated;
    UserRecord record;
    RecordValues values;
    RunTotals totals;
  };

  // The cells each filled value's text takes, in the order of the places in the .cpp.
  static Widths widthsOf(float recordNumber, bool updated, const RecordValues& values,
                         const RunTotals& totals);

  void draw(float recordNumber, bool updated, const UserRecord& record, const RecordValues& values,
            const RunTotals& totals);

  TextScreen& screen_;
  std::optional<Skipped> skipped_;
  // The widest text of each filled value among the records skipped since the last draw.
  Widths widest_{};
};

}  // namespace ratiomon
