#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "files/record_field.h"
#include "files/record_layout.h"
#include "files/record_values.h"
#include "files/user_record.h"
#include "platform/contracts/screen_frame.h"
#include "rules/run_totals.h"

namespace ratiomon {

// One value of the status screen: where it stands and what it shows. kStatusSlots lists them in
// the order they are drawn; the drawing (StatusScreen), the widths the noting keeps track of
// and its check for bytes that act on the display (NotingCache) are all made from that table.
struct StatusSlot {
  // What a slot shows, and so what follows it: the filler after numbers and yes/no marks
  // (except on the counts row, which ends no line), a line end after texts.
  enum class Show {
    recordOfUsers,  // number recordNumber, "OF", number userCount
    updated,        // " YES " when the record was changed in this pass, else " NO "
    field,          // a blank, then every byte of a record field
    password,       // a blank, then the mask
    value,          // number of a RecordValues member
    deleted,        // " YES " for a delete flag that is not 0, else " NO "
    leeches,        // number leechCount, "(", number leechPercent, "%)"
    count,          // number of a RunTotals member
  };

  // The status row: it is the last row of the window, so nothing written there may end a line.
  static constexpr int kCountsRow = 24;

  int row;
  int column;
  Show show;
  RecordField field = RecordField::username;
  float RecordValues::*value = nullptr;
  float RunTotals::*count = nullptr;

  constexpr bool isText() const { return show == Show::field || show == Show::password; }
  constexpr bool hasFiller() const { return !isText() && row != kCountsRow; }
};

// Values start at these columns, leaving one blank cell after the widest label of each half.
inline constexpr int kLeftValueColumn = 14;
inline constexpr int kRightValueColumn = 64;

inline constexpr std::array<StatusSlot, 24> kStatusSlots{{
    {2, kLeftValueColumn, StatusSlot::Show::recordOfUsers},
    {2, kRightValueColumn, StatusSlot::Show::updated},
    {4, kLeftValueColumn, StatusSlot::Show::field, RecordField::username},
    {4, kRightValueColumn, StatusSlot::Show::field, RecordField::voicePhone},
    {6, kLeftValueColumn, StatusSlot::Show::field, RecordField::cityState},
    {6, kRightValueColumn, StatusSlot::Show::field, RecordField::dataPhone},
    {8, kLeftValueColumn, StatusSlot::Show::password},
    {8, kRightValueColumn, StatusSlot::Show::field, RecordField::lastOnDate},
    {10, kLeftValueColumn, StatusSlot::Show::field, RecordField::birthday},
    {10, kRightValueColumn, StatusSlot::Show::field, RecordField::lastOnTime},
    {12, kLeftValueColumn, StatusSlot::Show::value, {}, &RecordValues::security},
    {12, kRightValueColumn, StatusSlot::Show::field, RecordField::lastFileCheck},
    {14, kLeftValueColumn, StatusSlot::Show::value, {}, &RecordValues::expireSecurity},
    {14, kRightValueColumn, StatusSlot::Show::field, RecordField::expireDate},
    {16, kLeftValueColumn, StatusSlot::Show::value, {}, &RecordValues::timesOn},
    {16, kRightValueColumn, StatusSlot::Show::value, {}, &RecordValues::doorsEntered},
    {18, kLeftValueColumn, StatusSlot::Show::value, {}, &RecordValues::downloads},
    {18, kRightValueColumn, StatusSlot::Show::value, {}, &RecordValues::messagesEntered},
    {20, kLeftValueColumn, StatusSlot::Show::value, {}, &RecordValues::uploads},
    {20, kRightValueColumn, StatusSlot::Show::deleted},
    {22, kLeftValueColumn, StatusSlot::Show::field, RecordField::comment},
    {StatusSlot::kCountsRow, kLeftValueColumn, StatusSlot::Show::leeches},
    {StatusSlot::kCountsRow, 43, StatusSlot::Show::count, {}, nullptr, &RunTotals::newLeechCount},
    {StatusSlot::kCountsRow,
     kRightValueColumn,
     StatusSlot::Show::count,
     {},
     nullptr,
     &RunTotals::unleechCount},
}};

// The password is never shown; one asterisk stands for each of its bytes.
inline constexpr std::string_view kPasswordMask = "*********************";
static_assert(kPasswordMask.size() == RecordLayout::of(RecordField::password).width);

// Text fields get a blank in front so that they line up with numbers, whose first cell is the
// sign position.
inline constexpr std::string_view kStatusBlank = " ";

// Four blanks in label colours after a value wipe what a longer value of an earlier record
// left behind.
inline constexpr std::string_view kStatusFiller = "    ";

// Where the text of a slot must end, filler included, for it to be drawn in place: before the
// next value on its row, and within the row. A slot whose text may reach further is drawn
// every time, since what it leaves depends on the order of drawing.
constexpr int statusSlotLimit(std::size_t index) {
  const StatusSlot& slot = kStatusSlots[index];
  if (index + 1 < kStatusSlots.size() && kStatusSlots[index + 1].row == slot.row) {
    return kStatusSlots[index + 1].column;
  }
  return kScreenColumns + 1;
}

// Text slots show fixed widths; they must fit their rows, since a line end follows them.
constexpr bool statusTextsFit() {
  for (std::size_t i = 0; i < kStatusSlots.size(); ++i) {
    const StatusSlot& slot = kStatusSlots[i];
    if (slot.isText()) {
      const std::size_t width = slot.show == StatusSlot::Show::password
                                    ? kPasswordMask.size()
                                    : RecordLayout::of(slot.field).width;
      if (slot.column + static_cast<int>(kStatusBlank.size() + width) > statusSlotLimit(i)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(statusTextsFit(), "a text slot would run past its row or into the next value");

// Hands each item of a slot to `number` or `text`, in the order they are written. The leech
// percentage is asked for only when its item is reached, as drawing reaches it. `numbers` has
// the members recordNumber, updated, values and totals.
template <typename Numbers, typename Percent, typename NumberItem, typename TextItem>
void forEachStatusItem(const StatusSlot& slot, const UserRecord& record, const Numbers& numbers,
                       Percent&& percent, NumberItem&& number, TextItem&& text) {
  const auto yesNo = [](bool yes) { return yes ? std::string_view(" YES ") : " NO "; };
  switch (slot.show) {
    case StatusSlot::Show::recordOfUsers:
      number(numbers.recordNumber);
      text("OF");
      number(numbers.totals.userCount);
      return;
    case StatusSlot::Show::updated:
      text(yesNo(numbers.updated));
      return;
    case StatusSlot::Show::field:
      text(kStatusBlank);
      text(record.fieldBytes(slot.field));
      return;
    case StatusSlot::Show::password:
      text(kStatusBlank);
      text(kPasswordMask);
      return;
    case StatusSlot::Show::value:
      number(numbers.values.*slot.value);
      return;
    case StatusSlot::Show::deleted:
      text(yesNo(numbers.values.deleteFlag != 0.0f));
      return;
    case StatusSlot::Show::leeches:
      number(numbers.totals.leechCount);
      text("(");
      number(percent());
      text("%)");
      return;
    case StatusSlot::Show::count:
      number(numbers.totals.*slot.count);
      return;
  }
}

}  // namespace ratiomon
