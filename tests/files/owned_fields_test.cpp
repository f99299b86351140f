/*
 * Checks that OwnedFields::of copies selected bytes out of a user record, that storeInto puts them
 * back at the offsets recordOffset gives, and that the rest of the record is left alone.
 */
#include "files/owned_fields.h"

#include <gtest/gtest.h>

#include <vector>

#include "files/record_layout.h"
#include "support/board_builder.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;

TEST(OwnedFieldsTest, TheyAreTheSecurityTheExpireSecurityAndTheNoteInFileOrder) {
  UserRecord record = BoardBuilder::record({"NIGHT OWL", 30, 15, 0, 25}, 3);
  record.storeText(RecordField::statusNote, "UPLOAD TO RAISE YOUR ACCESS");
  const OwnedFields fields = OwnedFields::of(record.bytes());
  // Each number is two bytes, low byte first: security 30 gives 30, 0 and expire security 25 gives
  // 25, 0, so the note starts at index 4.
  EXPECT_EQ(fields.bytes[0], 30);
  EXPECT_EQ(fields.bytes[1], 0);
  EXPECT_EQ(fields.bytes[2], 25);
  EXPECT_EQ(fields.bytes[3], 0);
  const std::string note(fields.bytes.begin() + 4, fields.bytes.end());
  EXPECT_EQ(note, std::string(record.fieldBytes(RecordField::statusNote)));
  for (std::size_t i = 0; i < OwnedFields::kLength; ++i) {
    EXPECT_EQ(record.bytes()[OwnedFields::recordOffset(i)], fields.bytes[i]) << i;
  }
}

TEST(OwnedFieldsTest, StoringThemChangesNoOtherByte) {
  const UserRecord original = BoardBuilder::record({"GREEN FROG", 10, 3, 2}, 9);
  OwnedFields fields;
  for (std::size_t i = 0; i < OwnedFields::kLength; ++i) {
    // Counting up from 0xA0 gives neighbouring bytes different values, so a shifted or swapped
    // copy shows.
    fields.bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
  }
  UserRecord changed = original;
  fields.storeInto(changed.bytes());
  EXPECT_EQ(OwnedFields::of(changed.bytes()), fields);
  std::vector<bool> owned(RecordLength, false);
  for (std::size_t i = 0; i < OwnedFields::kLength; ++i) {
    owned[OwnedFields::recordOffset(i)] = true;
  }
  for (std::size_t at = 0; at < RecordLength; ++at) {
    if (!owned[at]) {
      EXPECT_EQ(changed.bytes()[at], original.bytes()[at]) << at;
    }
  }
  // Putting the original's own fields back must restore the whole record, since no other byte had
  // changed.
  OwnedFields::of(original.bytes()).storeInto(changed.bytes());
  EXPECT_EQ(changed.bytes(), original.bytes());
}

}  // namespace
}  // namespace ratiomon
