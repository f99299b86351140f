/*
 * Draws the labels once and then each record's values over them, in the order of kStatusSlots. A
 * record nobody will see may be handed to the noting cache instead, which leaves the screen behind
 * until catchUp draws it. Whatever reads or writes the screen from outside therefore goes through
 * frame() or screen(), and both catch up first.
 */
#include "report/status_screen.h"

#include <array>
#include <string_view>

#include "report/status_slot.h"

namespace ratiomon {

namespace {

constexpr int kLabelForeground = 15;
constexpr int kLabelBackground = 1;
constexpr int kValueForeground = 14;
constexpr int kValueBackground = 4;

struct Label {
  int row;
  int column;
  std::string_view text;
};

// A label has to end before the value column that follows it: "NEW LEECHES:" fills columns 30 to
// 41, and its count starts at 43.
constexpr std::array<Label, 24> kLabels{{
    {2, 2, "RECORD #:"},       {2, 50, "UPDATED:"},      {4, 2, "USERNAME:"},
    {4, 50, "VOICE PHONE:"},   {6, 2, "CITY/STATE:"},    {6, 50, "DATA PHONE:"},
    {8, 2, "PASSWORD:"},       {8, 50, "LAST-ON DATE:"}, {10, 2, "BIRTHDAY:"},
    {10, 50, "LAST-ON TIME:"}, {12, 2, "SECURITY:"},     {12, 50, "LAST FCHECK:"},
    {14, 2, "EXPIRE-SEC:"},    {14, 50, "EXPIRE-DATE:"}, {16, 2, "TIMES ON:"},
    {16, 50, "DOORS-ENT:"},    {18, 2, "DOWNLOADS:"},    {18, 50, "MSGS-ENT:"},
    {20, 2, "UPLOADS:"},       {20, 50, "DEL-FLAG:"},    {22, 2, "COMMENT:"},
    {24, 2, "LEECHES:"},       {24, 30, "NEW LEECHES:"}, {24, 50, "UNLEECHES:"},
}};

}  // namespace

void StatusScreen::drawTemplate() {
  screen_.selectTextMode();
  screen_.setColours(kLabelForeground, kLabelBackground);
  screen_.clear();
  for (const Label& label : kLabels) {
    screen_.moveTo(label.row, label.column);
    screen_.writeText(label.text);
    // A line end on the last row of the window would scroll the template away.
    if (label.row != StatusSlot::kCountsRow) {
      screen_.lineEnd();
    }
  }
}

bool StatusScreen::showRecord(float recordNumber, bool updated, const UserRecord& record,
                              const RecordValues& values, const RunTotals& totals, Frame frame) {
  const Numbers numbers{recordNumber, updated, values, totals};
  // Only an unseen record is offered to the cache; when the cache declines it, it is drawn like a
  // seen one.
  if (frame == Frame::unseen && undrawn_.note(record, numbers)) {
    return false;
  }
  // The older noted record goes first, since what a shorter value leaves standing depends on the
  // order of drawing.
  catchUp();
  draw(record, numbers);
  return true;
}

// A record noted after this call is not in the returned frame until something catches up again.
const ScreenFrame& StatusScreen::frame() {
  catchUp();
  return screen_.frame();
}

TextScreen& StatusScreen::screen() {
  catchUp();
  return screen_;
}

void StatusScreen::catchUp() {
  if (!undrawn_.pending()) {
    return;
  }
  draw(undrawn_.record(), undrawn_.numbers());
  // Runs after the draw and paints blanks in the label colours, the same look the filler leaves
  // behind a value. If the draw raises, this step is not reached.
  undrawn_.settle([this](int row, int column, int count) {
    screen_.paint(row, column, count, ScreenCell{' ', kLabelForeground, kLabelBackground});
  });
}

void StatusScreen::draw(const UserRecord& record, const Numbers& numbers) {
  screen_.setColours(kValueForeground, kValueBackground);
  for (const StatusSlot& slot : kStatusSlots) {
    screen_.moveTo(slot.row, slot.column);
    forEachStatusItem(
        slot, record, numbers, [&] { return undrawn_.leechPercent(numbers.totals); },
        [this](float value) { screen_.writeNumber(value); },
        [this](std::string_view text) { screen_.writeText(text); });
    // Four blanks wipe a value up to four digits longer, as when 5 follows 12345. The value
    // colours are then set again for the next slot, as they are otherwise chosen only once, before
    // the loop. Texts have fixed widths and cover their predecessors without filler.
    if (slot.hasFiller()) {
      screen_.setColours(kLabelForeground, kLabelBackground);
      screen_.writeText(kStatusFiller);
      screen_.lineEnd();
      screen_.setColours(kValueForeground, kValueBackground);
    } else if (slot.isText()) {
      screen_.lineEnd();
    }
  }
}

}  // namespace ratiomon
