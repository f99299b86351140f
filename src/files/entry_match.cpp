/*
 * Places a record against a journal entry by comparing the name first, then the owned fields
 * whole, then byte by byte.
 */
#include "files/entry_match.h"

#include <algorithm>

#include "files/owned_fields.h"

namespace ratiomon {

EntryMatch matchEntry(const JournalEntry& entry, const UserRecord::Bytes& record) {
  if (!std::equal(entry.name.begin(), entry.name.end(), record.begin())) {
    return EntryMatch::otherUser;
  }
  const OwnedFields now = OwnedFields::of(record);
  // Tested ahead of `before`, so an entry whose two images are equal reads as after.
  if (now == entry.after) {
    return EntryMatch::after;
  }
  if (now == entry.before) {
    return EntryMatch::before;
  }
  for (std::size_t i = 0; i < OwnedFields::kLength; ++i) {
    if (now.bytes[i] != entry.before.bytes[i] && now.bytes[i] != entry.after.bytes[i]) {
      return EntryMatch::other;
    }
  }
  return EntryMatch::mix;
}

}  // namespace ratiomon
