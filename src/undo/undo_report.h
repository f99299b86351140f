#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "files/journal_entry.h"
#include "files/journal_header.h"
#include "files/owned_fields.h"

namespace ratiomon {

// What an undo of the nights a journal file holds did, for the lines a sysop reads (the undo's
// own log, RATIOUND.LOG, has every record).
struct UndoReport {
  std::vector<JournalHeader> nights;  // the nights undone, newest first
  int putBack = 0;    // records whose owned fields were put back as they were before the night
  int undone = 0;     // records that held those already
  int conflicts = 0;  // records changed since, or another user's now, or gone: left alone
  bool stopped = false;  // a stop ended it before every record was looked at

  // A record left alone, with what it held when the undo found it.
  struct Conflict {
    JournalEntry entry;
    JournalHeader night;
    bool gone = false;       // no longer wholly in the user file
    bool otherUser = false;  // the first bytes of its username are another user's now
    OwnedFields now;
    std::array<std::uint8_t, JournalEntry::kNameLength> nameNow{};
  };
  std::vector<Conflict> conflicted;

  // Whether there was anything to undo: a change the nights carried out.
  bool anything() const { return putBack + undone + conflicts > 0; }
};

}  // namespace ratiomon
