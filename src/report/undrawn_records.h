#pragma once

#include <array>
#include <cstddef>

#include "files/record_values.h"
#include "files/user_record.h"
#include "report/number_text.h"
#include "rules/run_totals.h"

namespace ratiomon {

// The records the status screen noted instead of drawing: the last one's shown bytes and
// numbers, and the widest values of all of them since the screen was last drawn.
//
// Drawing a record costs far more than reading it, and most frames are never seen, so a record
// whose frame nobody will see may be only noted: when drawing it later, over the screen the last
// drawing left, provably makes the same screen as drawing every record in between.
//
// That holds when the record's shown texts hold no byte that acts on the display (so they fill
// the same cells every time), and each value whose width varies stays within its place and is
// wide enough that its filler covers every cell the values noted since the last drawing
// reached. A noted value wider than the one drawn at last leaves only blanks of its filler
// beyond the last filler; settle() names them so they can be painted.
//
// It keeps to what changes: a record's values are whole numbers of a few digits nearly
// always, whose widths follow from the largest of them, and the counts seldom change from one
// record to the next. It does no drawing and raises nothing; the screen it serves draws.
class UndrawnRecords {
 public:
  // The numbers one record shows.
  struct Numbers {
    float recordNumber = 0;
    bool updated = false;
    RecordValues values;
    RunTotals totals;
  };

  // Values whose text width is followed: the ones with a filler after them and the counts of
  // the last row.
  static constexpr std::size_t kSizedSlots = 13;

  // Notes the record in place of the one noted before, when that is exact; false when it must
  // be drawn now. A record whose leech percentage would raise is never noted, so that it raises
  // where drawing raises it.
  bool note(const UserRecord& record, const Numbers& numbers);

  // Whether a noted record waits to be drawn, and what it is: only the bytes the screen shows
  // are kept of the record.
  bool pending() const { return noted_; }
  const UserRecord& record() const { return record_; }
  const Numbers& numbers() const { return numbers_; }

  // Once the noted record has been drawn: calls paint(row, column, count) for each run of
  // cells that a wider noted value's filler blanked beyond the last filler, to be painted as
  // label-coloured blanks, and starts afresh with nothing noted.
  template <typename Paint>
  void settle(Paint&& paint);

  // The percentage the counts give (RunTotals::leechPercent, and its failures), remembered
  // for the counts it came from.
  float leechPercent(const RunTotals& totals);

 private:
  // Where each run of blanks to paint begins and how long it is; count 0 for none.
  struct Blanks {
    int row = 0;
    int column = 0;
    int count = 0;
  };
  std::array<Blanks, kSizedSlots> blanksToPaint();

  // Whether the percentage of these counts was worked out last, and so is known to work.
  bool percentRemembered(const RunTotals& totals) const;

  bool noted_ = false;
  UserRecord record_;
  Numbers numbers_;
  // Among the records noted since the screen was drawn, for each sized value: the widest text,
  // and for values, the largest magnitude of the short whole numbers, whose texts are the
  // widest.
  std::array<int, kSizedSlots> widest_{};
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

template <typename Paint>
void UndrawnRecords::settle(Paint&& paint) {
  for (const Blanks& blanks : blanksToPaint()) {
    if (blanks.count > 0) {
      paint(blanks.row, blanks.column, blanks.count);
    }
  }
  noted_ = false;
  widest_ = {};
  largest_ = {};
}

}  // namespace ratiomon
