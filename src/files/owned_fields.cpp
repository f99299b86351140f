/*
 * Packs three record fields into one 44-byte array and puts them back. Both directions walk the
 * same field list in the same order, which is what makes storeInto() the reverse of of().
 */
#include "files/owned_fields.h"

#include <cassert>

#include "files/record_layout.h"

namespace ratiomon {

namespace {

// This order is the byte order inside journals; swapping two fields of equal width would still
// compile but misplace the bytes of journals already written.
constexpr RecordField kOwned[] = {RecordField::security, RecordField::expireSecurity,
                                  RecordField::statusNote};

constexpr std::size_t ownedLength() {
  std::size_t length = 0;
  for (RecordField field : kOwned) {
    length += RecordLayout::of(field).width;
  }
  return length;
}
// Keeps the unchecked index `next` below within the array.
static_assert(ownedLength() == OwnedFields::kLength);

}  // namespace

OwnedFields OwnedFields::of(const UserRecord::Bytes& record) {
  OwnedFields fields;
  std::size_t next = 0;
  for (RecordField field : kOwned) {
    const FieldRange& range = RecordLayout::of(field);
    for (std::size_t i = 0; i < range.width; ++i) {
      fields.bytes[next++] = record[range.offset + i];
    }
  }
  return fields;
}

void OwnedFields::storeInto(UserRecord::Bytes& record) const {
  std::size_t next = 0;
  for (RecordField field : kOwned) {
    const FieldRange& range = RecordLayout::of(field);
    for (std::size_t i = 0; i < range.width; ++i) {
      record[range.offset + i] = bytes[next++];
    }
  }
}

std::size_t OwnedFields::recordOffset(std::size_t index) {
  assert(index < kLength);
  for (RecordField field : kOwned) {
    const FieldRange& range = RecordLayout::of(field);
    // With widths 2, 2 and 40, index 5 drops to 3, then to 1, and gives the second byte of
    // statusNote.
    if (index < range.width) {
      return range.offset + index;
    }
    index -= range.width;
  }
  return RecordLength;
}

}  // namespace ratiomon
