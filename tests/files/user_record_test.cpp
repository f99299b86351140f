/*
 * Checks how UserRecord turns its raw bytes into values and back. Tests set bytes directly or
 * through storeInt16 and storeText, then look at the result through decode(), fieldBytes() or
 * bytes(). RecordLayout supplies the offset and width of each field, and the tests also pin some
 * positions as plain numbers. The stores may touch only the bytes of their own field, which
 * several tests confirm by comparing with a copy taken beforehand.
 */
#include "files/user_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/failure.h"
#include "support/board_builder.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;

// Lets the tests reach a field's raw bytes without going through the store or decode code under
// test.
std::size_t offsetOf(RecordField field) {
  return RecordLayout::of(field).offset;
}

TEST(UserRecordTest, DecodesLittleEndianTwosComplement) {
  struct Case {
    std::uint8_t low, high;
    float value;
  };
  // The low byte comes first: 0x40, 0x9C is 0x9C40 = 40000, which as a signed 16-bit value is
  // 40000 - 65536 = -25536.
  const Case cases[] = {
      {0xFF, 0xFF, -1}, {0x00, 0x80, -32768}, {0xFF, 0x7F, 32767},
      {0x0A, 0x00, 10}, {0x40, 0x9C, -25536},  // a stored 40000
  };
  for (const Case& c : cases) {
    UserRecord record;
    record.bytes()[offsetOf(RecordField::downloads)] = c.low;
    record.bytes()[offsetOf(RecordField::downloads) + 1] = c.high;
    // The casts make the message show numbers, since a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(record.decode().downloads, c.value) << int(c.low) << " " << int(c.high);
  }
}

TEST(UserRecordTest, DecodesEachFieldFromItsOwnOffset) {
  UserRecord record;
  const RecordField fields[] = {RecordField::security,        RecordField::expireSecurity,
                                RecordField::downloads,       RecordField::uploads,
                                RecordField::timesOn,         RecordField::doorsEntered,
                                RecordField::messagesEntered, RecordField::deleteFlag};
  // Each field gets a different number, and decoding waits until all are stored. Two swapped
  // fields, or a store that spills into an earlier field, would therefore give a wrong value.
  float next = 1;
  for (RecordField field : fields) {
    record.storeInt16(field, next++);
  }
  const RecordValues values = record.decode();
  EXPECT_EQ(values.security, 1);
  EXPECT_EQ(values.expireSecurity, 2);
  EXPECT_EQ(values.downloads, 3);
  EXPECT_EQ(values.uploads, 4);
  EXPECT_EQ(values.timesOn, 5);
  EXPECT_EQ(values.doorsEntered, 6);
  EXPECT_EQ(values.messagesEntered, 7);
  EXPECT_EQ(values.deleteFlag, 8);
}

TEST(UserRecordTest, StoreInt16RoundsHalfToEvenAndChecksTheRange) {
  struct Case {
    float value;
    int low, high;  // -1 for a store that fails
  };
  // A tie goes to the even neighbour: 10.5 becomes 10, 11.5 becomes 12 and -2.5 becomes -2, stored
  // as 0xFE, 0xFF. The range is judged after rounding, so -32768.5 fits as -32768 while 32767.5
  // becomes 32768 and fails.
  const Case cases[] = {
      {20, 0x14, 0x00},    {-1, 0xFF, 0xFF},   {10.5f, 0x0A, 0x00}, {11.5f, 0x0C, 0x00},
      {-2.5f, 0xFE, 0xFF}, {0.5f, 0x00, 0x00}, {32767, 0xFF, 0x7F}, {-32768.5f, 0x00, 0x80},
      {32767.5f, -1, -1},  {40000, -1, -1},    {-32769, -1, -1},
  };
  for (const Case& c : cases) {
    UserRecord record;
    const std::size_t at = offsetOf(RecordField::security);
    // Both bytes start with a known pattern, so a failed store that wrote even one of them is
    // noticed, and a successful store must also write its zero high byte.
    record.bytes()[at] = 0x5A;
    record.bytes()[at + 1] = 0xA5;
    if (c.low < 0) {
      try {
        record.storeInt16(RecordField::security, c.value);
        ADD_FAILURE() << c.value << " was stored";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::overflow);
      }
      EXPECT_EQ(record.bytes()[at], 0x5A) << "the field must keep its old bytes";
      EXPECT_EQ(record.bytes()[at + 1], 0xA5);
    } else {
      record.storeInt16(RecordField::security, c.value);
      EXPECT_EQ(record.bytes()[at], c.low) << c.value;
      EXPECT_EQ(record.bytes()[at + 1], c.high) << c.value;
    }
  }
}

TEST(UserRecordTest, StoreTextCutsOrPadsToTheFieldWidth) {
  struct Case {
    std::string text, stored;
  };
  const std::string fortyBlanks(40, ' ');
  // The first text has 27 characters and gets 13 blanks to fill 40. The last one needs its
  // explicit length of 4, because the leading zero byte would otherwise end it at once; control
  // and high bytes are stored unchanged.
  const Case cases[] = {
      {"UPLOAD TO RAISE YOUR ACCESS", "UPLOAD TO RAISE YOUR ACCESS" + std::string(13, ' ')},
      {std::string(50, 'X'), std::string(40, 'X')},
      {" ", fortyBlanks},
      {"", fortyBlanks},
      {std::string("\0\xFF\r\n", 4), std::string("\0\xFF\r\n", 4) + std::string(36, ' ')},
  };
  for (const Case& c : cases) {
    UserRecord record = BoardBuilder::record({"NAME"});
    const UserRecord before = record;
    record.storeText(RecordField::statusNote, c.text);
    EXPECT_EQ(record.fieldBytes(RecordField::statusNote), c.stored);
    // The neighbours are untouched.
    EXPECT_EQ(record.bytes()[1068], before.bytes()[1068]);
    // The field starts at 1069 and is 40 bytes wide, so 1109 is the first byte behind it and 1068
    // the last one before it.
    EXPECT_EQ(record.bytes()[1109], before.bytes()[1109]);
  }
}

TEST(UserRecordTest, FieldBytesAreTheWholeFieldAsStored) {
  UserRecord record;
  record.bytes()[0] = 'A';
  record.bytes()[25] = 0xE9;
  // The view covers all 26 bytes and doesn't stop at a zero byte. A new record is zero-filled,
  // which is why name[1] is zero.
  const std::string_view name = record.fieldBytes(RecordField::username);
  ASSERT_EQ(name.size(), 26u);
  EXPECT_EQ(name[0], 'A');
  EXPECT_EQ(name[1], '\0');
  EXPECT_EQ(static_cast<unsigned char>(name[25]), 0xE9);
  EXPECT_EQ(record.fieldBytes(RecordField::comment).size(), 60u);
  // Equal addresses show that the view points into the record and is no copy, so it must not
  // outlive the record.
  EXPECT_EQ(record.fieldBytes(RecordField::statusNote).data(),
            reinterpret_cast<const char*>(record.bytes().data()) + 1069);
}

// Changing the three owned fields leaves every other byte of an arbitrary record as it was.
TEST(UserRecordTest, OnlyTheThreeOwnedFieldsChange) {
  // Varying the seed varies the record's content, so a byte overwritten with the value it already
  // had in one record is likely to differ in another.
  for (unsigned seed = 1; seed <= 50; ++seed) {
    UserRecord record = BoardBuilder::record({"\xC7\xFC\xE9 OWL", 30, 15, 0}, seed);
    const UserRecord before = record;
    record.storeText(RecordField::statusNote, "UPLOAD TO RAISE YOUR ACCESS");
    record.storeInt16(RecordField::security, 10);
    record.storeInt16(RecordField::expireSecurity, 10);
    for (const FieldRange& range : RecordLayout::ranges) {
      const bool owned = range.field == RecordField::security ||
                         range.field == RecordField::expireSecurity ||
                         range.field == RecordField::statusNote;
      if (owned) {
        continue;
      }
      for (std::size_t i = range.offset; i < range.offset + range.width; ++i) {
        ASSERT_EQ(record.bytes()[i], before.bytes()[i]) << "byte " << i << " seed " << seed;
      }
    }
  }
}

}  // namespace
}  // namespace ratiomon
