/*
 * Describes the record as a constant table with one entry per field, fixed at compile time. A
 * lookup goes straight to the entry whose index is the enumerator's value, so the table and
 * RecordField must keep the same order. A private check walks the table during compilation, and a
 * struct declared after the class asserts its result, so a gap, an overlap or an entry out of
 * order stops the build.
 */
#pragma once

#include <array>
#include <cstddef>

#include "files/record_field.h"

namespace ratiomon {

// The shape of one record of the user file: its length in bytes, and where each field lies and
// how its bytes are read.
inline constexpr std::size_t RecordLength = 1170;

enum class FieldEncoding { text, int16, reserved };

struct FieldRange {
  RecordField field;
  std::size_t offset;
  std::size_t width;
  FieldEncoding encoding;
};

// Where each field of a record lies. The board owns this layout; the checker reads the int16
// fields and the texts it shows, and writes only security, expireSecurity and statusNote.
class RecordLayout {
 public:
  static constexpr std::array<FieldRange, 28> ranges{{
      {RecordField::username, 0, 26, FieldEncoding::text},
      {RecordField::password, 26, 21, FieldEncoding::text},
      {RecordField::security, 47, 2, FieldEncoding::int16},
      {RecordField::reserved49, 49, 2, FieldEncoding::reserved},
      {RecordField::cityState, 51, 21, FieldEncoding::text},
      {RecordField::lastOnDate, 72, 9, FieldEncoding::text},
      {RecordField::lastOnTime, 81, 6, FieldEncoding::text},
      {RecordField::lastFileCheck, 87, 9, FieldEncoding::text},
      {RecordField::downloads, 96, 2, FieldEncoding::int16},
      {RecordField::uploads, 98, 2, FieldEncoding::int16},
      {RecordField::reserved100, 100, 3, FieldEncoding::reserved},
      {RecordField::voicePhone, 103, 14, FieldEncoding::text},
      {RecordField::dataPhone, 117, 14, FieldEncoding::text},
      {RecordField::reserved131, 131, 1, FieldEncoding::reserved},
      {RecordField::timesOn, 132, 2, FieldEncoding::int16},
      {RecordField::doorsEntered, 134, 2, FieldEncoding::int16},
      {RecordField::messagesEntered, 136, 2, FieldEncoding::int16},
      {RecordField::reserved138, 138, 825, FieldEncoding::reserved},
      {RecordField::expireDate, 963, 9, FieldEncoding::text},
      {RecordField::expireSecurity, 972, 2, FieldEncoding::int16},
      {RecordField::reserved974, 974, 25, FieldEncoding::reserved},
      {RecordField::birthday, 999, 9, FieldEncoding::text},
      {RecordField::comment, 1008, 60, FieldEncoding::text},
      {RecordField::reserved1068, 1068, 1, FieldEncoding::reserved},
      {RecordField::statusNote, 1069, 40, FieldEncoding::text},
      {RecordField::reserved1109, 1109, 27, FieldEncoding::reserved},
      {RecordField::deleteFlag, 1136, 2, FieldEncoding::int16},
      {RecordField::reserved1138, 1138, 32, FieldEncoding::reserved},
  }};

  // Indexes without a search or a range check, so the value must be one of the enumerators. The
  // reference is into the static table and stays valid for the whole program.
  static constexpr const FieldRange& of(RecordField field) {
    return ranges[static_cast<std::size_t>(field)];
  }

 private:
  static constexpr bool tiles() {
    std::size_t next = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      const FieldRange& range = ranges[i];
      // The index test is what lets of() index directly. For password, i is 1 and next is 26, its
      // offset; adding the width 21 gives 47, where security must start.
      if (static_cast<std::size_t>(range.field) != i || range.offset != next || range.width == 0 ||
          (range.encoding == FieldEncoding::int16 && range.width != 2)) {
        return false;
      }
      next += range.width;
    }
    return next == RecordLength;
  }
  friend struct RecordLayoutCheck;
};

// Stands apart from the class because tiles() can be used in a constant expression only once
// RecordLayout is complete; the friendship opens the private function to it.
struct RecordLayoutCheck {
  static_assert(RecordLayout::tiles(),
                "the ranges must cover the record in order, without gap or overlap");
};

}  // namespace ratiomon
