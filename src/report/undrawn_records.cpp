#include "report/undrawn_records.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "files/record_layout.h"
#include "report/status_slot.h"
#include "report/text_screen.h"

namespace ratiomon {

namespace {

constexpr int kFillerWidth = static_cast<int>(kStatusFiller.size());

// A 16-bit value takes 3 to 7 cells with its blank (" 0 " to "-32768 "), and 7 is the most a
// filler can make up for: the four blanks after a value of 3 reach the last cell of one of 7.
constexpr int kWidestValue = 7;

// The slots whose widths vary, everything that is not a text, with what the noting needs to
// keep track of them.
struct SizedSlot {
  std::size_t index;  // in kStatusSlots
  int limit;          // statusSlotLimit(index)
  int filler;         // the cells of the filler after it, or 0
  bool value;         // one number of a record; values up to kWidestValue cells are noted
};

static_assert(std::count_if(kStatusSlots.begin(), kStatusSlots.end(),
                            [](const StatusSlot& slot) { return !slot.isText(); }) ==
                  UndrawnRecords::kSizedSlots,
              "kSizedSlots counts the slots that are not texts");
constexpr auto kSized = [] {
  std::array<SizedSlot, UndrawnRecords::kSizedSlots> sized{};
  std::size_t next = 0;
  for (std::size_t i = 0; i < kStatusSlots.size(); ++i) {
    const StatusSlot& slot = kStatusSlots[i];
    if (!slot.isText()) {
      sized[next++] = {i, statusSlotLimit(i), slot.hasFiller() ? kFillerWidth : 0,
                       slot.show == StatusSlot::Show::value};
    }
  }
  return sized;
}();

// Any value of up to kWidestValue cells fits its place with its filler, so only wider ones
// need to be looked at closely.
constexpr bool valuesFit() {
  for (const SizedSlot& sized : kSized) {
    if (sized.value &&
        (sized.filler != kFillerWidth ||
         kStatusSlots[sized.index].column + kWidestValue + kFillerWidth > sized.limit)) {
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

constexpr std::size_t kFieldSlots = static_cast<std::size_t>(
    std::count_if(kStatusSlots.begin(), kStatusSlots.end(),
                  [](const StatusSlot& s) { return s.show == StatusSlot::Show::field; }));

struct ByteRuns {
  std::array<ByteRun, kFieldSlots> runs{};
  std::size_t count = 0;
};

constexpr ByteRuns kShownRuns = [] {
  std::array<ByteRun, kFieldSlots> fields{};
  std::size_t next = 0;
  for (const StatusSlot& slot : kStatusSlots) {
    if (slot.show == StatusSlot::Show::field) {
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
  return whileTrueForSized(each, std::make_index_sequence<UndrawnRecords::kSizedSlots>());
}

}  // namespace

// This runs for nearly every record of a walk, so it keeps to what can change.
bool UndrawnRecords::note(const UserRecord& record, const Numbers& numbers) {
  if (!percentRemembered(numbers.totals) && !numbers.totals.hasLeechPercent()) {
    return false;
  }
  if (!shownTextIsPlain(record, std::make_index_sequence<kShownWords.count>(),
                        std::make_index_sequence<kShownRuns.count>())) {
    return false;
  }
  std::array<int, kSizedSlots> widths{};
  std::array<float, kSizedSlots> magnitudes{};
  // One sized value, worked out with the constants of its slot.
  const auto measure = [&]<std::size_t I>() {
    constexpr SizedSlot sized = kSized[I];
    constexpr StatusSlot slot = kStatusSlots[sized.index];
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
      forEachStatusItem(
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
  copyShownBytes(record, record_, std::make_index_sequence<kShownRuns.count>());
  numbers_ = numbers;
  noted_ = true;
  return true;
}

std::array<UndrawnRecords::Blanks, UndrawnRecords::kSizedSlots> UndrawnRecords::blanksToPaint() {
  std::array<Blanks, kSizedSlots> blanks{};
  for (std::size_t i = 0; i < kSized.size(); ++i) {
    const SizedSlot& sized = kSized[i];
    if (sized.filler == 0) {
      continue;
    }
    const StatusSlot& slot = kStatusSlots[sized.index];
    int width = 0;
    forEachStatusItem(
        slot, record_, numbers_, [&] { return leechPercent(numbers_.totals); },
        [&](float value) { width += static_cast<int>(NumberText::length(value)) + 1; },
        [&](std::string_view text) { width += static_cast<int>(text.size()); });
    const int widest =
        sized.value ? std::max(widest_[i], static_cast<int>(NumberText::length(largest_[i])) + 1)
                    : widest_[i];
    if (widest > width) {
      blanks[i] = {slot.row, slot.column + width + sized.filler, widest - width};
    }
  }
  return blanks;
}

std::size_t UndrawnRecords::LengthMemo::of(float number) {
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

bool UndrawnRecords::percentRemembered(const RunTotals& totals) const {
  return percentKnown_ && totals.leechCount == percentLeeches_ && totals.userCount == percentUsers_;
}

float UndrawnRecords::leechPercent(const RunTotals& totals) {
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
