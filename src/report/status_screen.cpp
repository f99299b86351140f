#include "report/status_screen.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "files/record_layout.h"
#include "report/number_text.h"

namespace ratiomon {

namespace {

constexpr int kLabelForeground = 15;
constexpr int kLabelBackground = 1;
constexpr int kValueForeground = 14;
constexpr int kValueBackground = 4;

// Values start at these columns, leaving one blank cell after the widest label of each half.
constexpr int kLeftValueColumn = 14;
constexpr int kRightValueColumn = 64;

// The status row: it is the last row of the window, so nothing written there may end a line.
constexpr int kCountsRow = 24;

struct Label {
  int row;
  int column;
  std::string_view text;
};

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

// The password is never shown; one asterisk stands for each of its bytes.
constexpr std::string_view kPasswordMask = "*********************";
static_assert(kPasswordMask.size() == RecordLayout::of(RecordField::password).width);

// Text fields get a blank in front so that they line up with numbers, whose first cell is the
// sign position.
constexpr std::string_view kBlank = " ";

// Four blanks in label colours after a value wipe what a longer value of an earlier record
// left behind.
constexpr std::string_view kFiller = "    ";
constexpr int kFillerWidth = static_cast<int>(kFiller.size());

std::string_view yesNo(bool yes) {
  return yes ? " YES " : " NO ";
}

// What a value slot shows, and so what follows it: the filler after numbers and yes/no marks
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

struct ValueSlot {
  int row;
  int column;
  Show show;
  RecordField field = RecordField::username;
  float RecordValues::*value = nullptr;
  float RunTotals::*count = nullptr;
};

// Where each value of a record stands and what it shows, in the order they are drawn. The
// drawing, the widths the screen keeps track of and the check for bytes that act on the display
// are all made from this one table.
constexpr std::array<ValueSlot, 24> kSlots{{
    {2, kLeftValueColumn, Show::recordOfUsers},
    {2, kRightValueColumn, Show::updated},
    {4, kLeftValueColumn, Show::field, RecordField::username},
    {4, kRightValueColumn, Show::field, RecordField::voicePhone},
    {6, kLeftValueColumn, Show::field, RecordField::cityState},
    {6, kRightValueColumn, Show::field, RecordField::dataPhone},
    {8, kLeftValueColumn, Show::password},
    {8, kRightValueColumn, Show::field, RecordField::lastOnDate},
    {10, kLeftValueColumn, Show::field, RecordField::birthday},
    {10, kRightValueColumn, Show::field, RecordField::lastOnTime},
    {12, kLeftValueColumn, Show::value, {}, &RecordValues::security},
    {12, kRightValueColumn, Show::field, RecordField::lastFileCheck},
    {14, kLeftValueColumn, Show::value, {}, &RecordValues::expireSecurity},
    {14, kRightValueColumn, Show::field, RecordField::expireDate},
    {16, kLeftValueColumn, Show::value, {}, &RecordValues::timesOn},
    {16, kRightValueColumn, Show::value, {}, &RecordValues::doorsEntered},
    {18, kLeftValueColumn, Show::value, {}, &RecordValues::downloads},
    {18, kRightValueColumn, Show::value, {}, &RecordValues::messagesEntered},
    {20, kLeftValueColumn, Show::value, {}, &RecordValues::uploads},
    {20, kRightValueColumn, Show::deleted},
    {22, kLeftValueColumn, Show::field, RecordField::comment},
    {kCountsRow, kLeftValueColumn, Show::leeches},
    {kCountsRow, 43, Show::count, {}, nullptr, &RunTotals::newLeechCount},
    {kCountsRow, kRightValueColumn, Show::count, {}, nullptr, &RunTotals::unleechCount},
}};

constexpr bool isText(const ValueSlot& slot) {
  return slot.show == Show::field || slot.show == Show::password;
}

constexpr bool hasFiller(const ValueSlot& slot) {
  return !isText(slot) && slot.row != kCountsRow;
}

// Where the text of a slot must end, filler included, for it to be drawn in place: before the
// next value on its row, and within the row. A slot whose text may reach further is drawn
// every time, since what it leaves depends on the order of drawing.
constexpr int limitOf(std::size_t index) {
  const ValueSlot& slot = kSlots[index];
  if (index + 1 < kSlots.size() && kSlots[index + 1].row == slot.row) {
    return kSlots[index + 1].column;
  }
  return kScreenColumns + 1;
}

// Text slots show fixed widths; they must fit their rows, since a line end follows them.
constexpr bool textsFit() {
  for (std::size_t i = 0; i < kSlots.size(); ++i) {
    const ValueSlot& slot = kSlots[i];
    if (isText(slot)) {
      const std::size_t width =
          slot.show == Show::password ? kPasswordMask.size() : RecordLayout::of(slot.field).width;
      if (slot.column + static_cast<int>(kBlank.size() + width) > limitOf(i)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(textsFit(), "a text slot would run past its row or into the next value");

// A 16-bit value takes 3 to 7 cells with its blank (" 0 " to "-32768 "), and 7 is the most a
// filler can make up for: the four blanks after a value of 3 reach the last cell of one of 7.
constexpr int kWidestValue = 7;

// The slots whose widths vary, everything that is not a text, with what the screen needs to
// keep track of them.
struct SizedSlot {
  std::size_t index;  // in kSlots
  int limit;          // limitOf(index)
  int filler;         // the cells of the filler after it, or 0
  bool value;         // one number of a record; values up to kWidestValue cells are noted
};

static_assert(std::count_if(kSlots.begin(), kSlots.end(),
                            [](const ValueSlot& slot) { return !isText(slot); }) ==
                  StatusScreen::kSizedSlots,
              "kSizedSlots counts the slots that are not texts");
constexpr auto kSized = [] {
  std::array<SizedSlot, StatusScreen::kSizedSlots> sized{};
  std::size_t next = 0;
  for (std::size_t i = 0; i < kSlots.size(); ++i) {
    const ValueSlot& slot = kSlots[i];
    if (!isText(slot)) {
      sized[next++] = {i, limitOf(i), hasFiller(slot) ? kFillerWidth : 0, slot.show == Show::value};
    }
  }
  return sized;
}();

// Any value of up to kWidestValue cells fits its place with its filler, so only wider ones
// need to be looked at closely.
constexpr bool valuesFit() {
  for (const SizedSlot& sized : kSized) {
    if (sized.value && (sized.filler != kFillerWidth ||
                        kSlots[sized.index].column + kWidestValue + kFillerWidth > sized.limit)) {
      return false;
    }
  }
  return true;
}
static_assert(valuesFit(), "a value slot must be followed by the filler and have room for it");

// The record bytes the screen shows, as runs of neighbouring fields.
struct ByteRun {
  std::size_t offset;
  std::size_t length;
};

constexpr std::size_t kFieldSlots = static_cast<std::size_t>(std::count_if(
    kSlots.begin(), kSlots.end(), [](const ValueSlot& s) { return s.show == Show::field; }));

struct ByteRuns {
  std::array<ByteRun, kFieldSlots> runs{};
  std::size_t count = 0;
};

constexpr ByteRuns kShownRuns = [] {
  std::array<ByteRun, kFieldSlots> fields{};
  std::size_t next = 0;
  for (const ValueSlot& slot : kSlots) {
    if (slot.show == Show::field) {
      fields[next++] = {RecordLayout::of(slot.field).offset, RecordLayout::of(slot.field).width};
    }
  }
  std::sort(fields.begin(), fields.end(),
            [](const ByteRun& a, const ByteRun& b) { return a.offset < b.offset; });
  ByteRuns merged;
  for (const ByteRun& field : fields) {
    ByteRun* last = merged.count == 0 ? nullptr : &merged.runs[merged.count - 1];
    if (last != nullptr && last->offset + last->length == field.offset) {
      last->length += field.length;
    } else {
      merged.runs[merged.count++] = field;
    }
  }
  return merged;
}();

std::string_view runBytes(const UserRecord& record, const ByteRun& run) {
  return {reinterpret_cast<const char*>(record.bytes().data() + run.offset), run.length};
}

// Where the eight-byte words over the shown bytes start: each run in steps of eight, its last
// word reaching back to end at its last byte.
struct WordOffsets {
  std::array<std::size_t, RecordLength / 8> offsets{};
  std::size_t count = 0;
};

constexpr WordOffsets kShownWords = [] {
  WordOffsets words;
  for (std::size_t run = 0; run < kShownRuns.count; ++run) {
    const ByteRun& bytes = kShownRuns.runs[run];
    for (std::size_t at = 0; at + 8 < bytes.length; at += 8) {
      words.offsets[words.count++] = bytes.offset + at;
    }
    words.offsets[words.count++] = bytes.offset + bytes.length - 8;
  }
  return words;
}();

constexpr bool runsAreWords() {
  for (std::size_t run = 0; run < kShownRuns.count; ++run) {
    if (kShownRuns.runs[run].length < 8) {
      return false;
    }
  }
  return true;
}
static_assert(runsAreWords(), "each run of shown bytes is looked at in words of eight");

std::uint64_t wordAt(const UserRecord& record, std::size_t offset) {
  std::uint64_t word;
  std::memcpy(&word, record.bytes().data() + offset, sizeof word);
  return word;
}

// No shown byte acts on the display. Nearly every record has no shown byte below 32 at all,
// which the words tell at once; only a record with some looks at them one by one.
template <std::size_t... Word, std::size_t... Run>
bool shownTextIsPlain(const UserRecord& record, std::index_sequence<Word...>,
                      std::index_sequence<Run...>) {
  if ((TextScreen::belowBlank(wordAt(record, kShownWords.offsets[Word])) | ...) == 0) {
    return true;
  }
  return (TextScreen::plainText(runBytes(record, kShownRuns.runs[Run])) && ...);
}

// Copies what the screen shows of a record; the runs are constants, so each copy is a few
// moves.
template <std::size_t... Run>
void copyShownBytes(const UserRecord& from, UserRecord& to, std::index_sequence<Run...>) {
  (std::memcpy(to.bytes().data() + kShownRuns.runs[Run].offset,
               from.bytes().data() + kShownRuns.runs[Run].offset, kShownRuns.runs[Run].length),
   ...);
}

// Calls `each` for the sized slots in turn, with the slot's index as its template argument,
// until it returns false; whether all returned true. Unrolled, so that each call is made with
// the constants of its slot.
template <typename Each, std::size_t... I>
bool whileTrueForSized(Each&& each, std::index_sequence<I...>) {
  return (each.template operator()<I>() && ...);
}

template <typename Each>
bool whileTrueForSized(Each&& each) {
  return whileTrueForSized(each, std::make_index_sequence<StatusScreen::kSizedSlots>());
}

// Hands each item of a slot to `number` or `text`, in the order they are written. The leech
// percentage is asked for only when its item is reached, as drawing reaches it.
template <typename Numbers, typename Percent, typename NumberItem, typename TextItem>
void forEachItem(const ValueSlot& slot, const UserRecord& record, const Numbers& numbers,
                 Percent&& percent, NumberItem&& number, TextItem&& text) {
  switch (slot.show) {
    case Show::recordOfUsers:
      number(numbers.recordNumber);
      text("OF");
      number(numbers.totals.userCount);
      return;
    case Show::updated:
      text(yesNo(numbers.updated));
      return;
    case Show::field:
      text(kBlank);
      text(record.fieldBytes(slot.field));
      return;
    case Show::password:
      text(kBlank);
      text(kPasswordMask);
      return;
    case Show::value:
      number(numbers.values.*slot.value);
      return;
    case Show::deleted:
      text(yesNo(numbers.values.deleteFlag != 0.0f));
      return;
    case Show::leeches:
      number(numbers.totals.leechCount);
      text("(");
      number(percent());
      text("%)");
      return;
    case Show::count:
      number(numbers.totals.*slot.count);
      return;
  }
}

}  // namespace

void StatusScreen::drawTemplate() {
  screen_.selectTextMode();
  screen_.setColours(kLabelForeground, kLabelBackground);
  screen_.clear();
  for (const Label& label : kLabels) {
    screen_.moveTo(label.row, label.column);
    screen_.writeText(label.text);
    // A line end on the last row of the window would scroll the template away.
    if (label.row != kCountsRow) {
      screen_.lineEnd();
    }
  }
}

bool StatusScreen::showRecord(float recordNumber, bool updated, const UserRecord& record,
                              const RecordValues& values, const RunTotals& totals, Frame frame) {
  const Numbers numbers{recordNumber, updated, values, totals};
  if (frame == Frame::unseen && note(record, numbers)) {
    return false;
  }
  catchUp();
  draw(record, numbers);
  return true;
}

const ScreenFrame& StatusScreen::frame() {
  catchUp();
  return screen_.frame();
}

TextScreen& StatusScreen::screen() {
  catchUp();
  return screen_;
}

// A record may be left undrawn when drawing the next one shown over it leaves what drawing both
// would: its texts hold no byte that acts on the display, so they fill the same cells every
// time; and each sized value stays within its place and is wide enough that its filler covers
// every cell the values noted since the last drawing reached. Where a noted value was wider
// than the last one, only blanks of its filler stand beyond the last filler, and catchUp()
// paints them.
//
// This runs for nearly every record of a walk, so it keeps to what can change: the values of
// the record are whole numbers of a few digits nearly always, whose widths follow from the
// largest of them, and the counts seldom change from one record to the next.
bool StatusScreen::note(const UserRecord& record, const Numbers& numbers) {
  // A percentage that raises must raise where drawing raises it, with the values before it on
  // the screen, so such a record is drawn.
  if (!percentRemembered(numbers.totals) && !numbers.totals.hasLeechPercent()) {
    return false;
  }
  if (!shownTextIsPlain(record, std::make_index_sequence<kShownWords.count>(),
                        std::make_index_sequence<kShownRuns.count>())) {
    return false;
  }
  // Drawing sets the value colours before it comes to the percentage, so they are in force
  // when working it out fails; noting leaves the screen the same way.
  screen_.setColours(kValueForeground, kValueBackground);
  Widths widths{};
  std::array<float, kSizedSlots> magnitudes{};
  // One sized value, worked out with the constants of its slot.
  const auto measure = [&]<std::size_t I>() {
    constexpr SizedSlot sized = kSized[I];
    constexpr ValueSlot slot = kSlots[sized.index];
    if constexpr (sized.value) {
      const float value = numbers.values.*slot.value;
      const float magnitude = std::fabs(value);
      if (magnitude < 1e5f &&
          magnitude == static_cast<float>(static_cast<std::int32_t>(magnitude))) {
        magnitudes[I] = magnitude;  // up to 5 digits: at most kWidestValue cells
        return true;
      }
      widths[I] = static_cast<int>(NumberText::length(value)) + 1;
      return widths[I] <= kWidestValue;
    } else {
      int width = 0;
      std::size_t item = 0;
      forEachItem(
          slot, record, numbers, [&] { return leechPercent(numbers.totals); },
          [&](float value) {
            assert(item < lengths_[I].size());
            width += static_cast<int>(lengths_[I][item++].of(value)) + 1;
          },
          [&](std::string_view text) { width += static_cast<int>(text.size()); });
      widths[I] = width;
      return slot.column + width + sized.filler <= sized.limit &&
             width + sized.filler >= widest_[I];
    }
  };
  if (!whileTrueForSized(measure)) {
    return false;
  }
  whileTrueForSized([&]<std::size_t I>() {
    widest_[I] = std::max(widest_[I], widths[I]);
    if constexpr (kSized[I].value) {
      largest_[I] = std::max(largest_[I], magnitudes[I]);
    }
    return true;
  });
  copyShownBytes(record, notedRecord_, std::make_index_sequence<kShownRuns.count>());
  notedNumbers_ = numbers;
  noted_ = true;
  return true;
}

void StatusScreen::catchUp() {
  if (!noted_) {
    return;
  }
  noted_ = false;
  draw(notedRecord_, notedNumbers_);
  // The cells a wider noted value's filler blanked beyond the last filler.
  for (std::size_t i = 0; i < kSized.size(); ++i) {
    const SizedSlot& sized = kSized[i];
    if (sized.filler == 0) {
      continue;
    }
    const ValueSlot& slot = kSlots[sized.index];
    int width = 0;
    forEachItem(
        slot, notedRecord_, notedNumbers_, [&] { return leechPercent(notedNumbers_.totals); },
        [&](float value) { width += static_cast<int>(NumberText::length(value)) + 1; },
        [&](std::string_view text) { width += static_cast<int>(text.size()); });
    const int widest =
        sized.value ? std::max(widest_[i], static_cast<int>(NumberText::length(largest_[i])) + 1)
                    : widest_[i];
    if (widest > width) {
      screen_.paint(slot.row, slot.column + width + sized.filler, widest - width,
                    ScreenCell{' ', kLabelForeground, kLabelBackground});
    }
  }
  widest_ = {};
  largest_ = {};
}

void StatusScreen::draw(const UserRecord& record, const Numbers& numbers) {
  screen_.setColours(kValueForeground, kValueBackground);
  for (const ValueSlot& slot : kSlots) {
    screen_.moveTo(slot.row, slot.column);
    forEachItem(
        slot, record, numbers, [&] { return leechPercent(numbers.totals); },
        [this](float value) { screen_.writeNumber(value); },
        [this](std::string_view text) { screen_.writeText(text); });
    if (hasFiller(slot)) {
      screen_.setColours(kLabelForeground, kLabelBackground);
      screen_.writeText(kFiller);
      screen_.lineEnd();
      screen_.setColours(kValueForeground, kValueBackground);
    } else if (isText(slot)) {
      screen_.lineEnd();
    }
  }
}

std::size_t StatusScreen::LengthMemo::of(float number) {
  if (number == value) {
    return length;
  }
  const bool whole =
      std::fabs(number) < 1e7f && number == static_cast<float>(static_cast<std::int32_t>(number));
  if (whole && number >= from && number < to) {
    value = number;
    return length;
  }
  value = number;
  length = NumberText::length(number);
  from = to = 0;
  if (whole) {
    // A sign position and the digits: the same for every whole number of as many digits and
    // the same sign.
    constexpr std::array<float, 8> kPowers{1, 10, 100, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    const std::size_t digits = length - 1;
    const float low = digits == 1 ? 0 : kPowers[digits - 1];
    from = number < 0 ? 1 - kPowers[digits] : low;
    to = number < 0 ? 1 - low : kPowers[digits];
  }
  return length;
}

bool StatusScreen::percentRemembered(const RunTotals& totals) const {
  return percentKnown_ && totals.leechCount == percentLeeches_ && totals.userCount == percentUsers_;
}

float StatusScreen::leechPercent(const RunTotals& totals) {
  // The percentage changes only with the counts it comes from, which seldom change from one
  // record to the next.
  if (!percentRemembered(totals)) {
    percent_ = totals.leechPercent();
    percentLeeches_ = totals.leechCount;
    percentUsers_ = totals.userCount;
    percentKnown_ = true;
  }
  return percent_;
}

}  // namespace ratiomon
