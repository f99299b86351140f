#pragma once

#include "files/journal_entry.h"
#include "files/user_record.h"

namespace ratiomon {

// How a record stands now to the journal entry that names it: what a mend and an undo decide by,
// record by record.
enum class EntryMatch {
  after,      // its owned fields hold the entry's after bytes (all of them)
  before,     // they hold its before bytes, and differ from the after bytes
  mix,        // each byte is the before or the after byte, but neither whole: a torn write
  other,      // some byte is neither: the board or the sysop changed the record since
  otherUser,  // the first bytes of its username are not the entry's: another user's record
};

// Pure: compares the record image with the entry.
EntryMatch matchEntry(const JournalEntry& entry, const UserRecord::Bytes& record);

}  // namespace ratiomon
