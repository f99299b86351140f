#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "files/journal_defect.h"
#include "files/journal_entry.h"
#include "files/journal_header.h"
#include "files/owned_fields.h"

namespace ratiomon {

// What the mend of one journal file found and did, for the lines a sysop reads on standard
// error (the mend's own log, RATIOMND.LOG, has every record).
struct MendReport {
  std::string journal;  // the journal file's name
  JournalHeader header;
  // The journal could not be read from its start (damaged, or no journal at all): nothing in it
  // was looked at, and it is left to be replaced.
  JournalDefect unreadable = JournalDefect::none;
  int mended = 0;     // records completed with the journal's after bytes
  int complete = 0;   // records that held them already
  int unchanged = 0;  // records that still held the before bytes: never written
  int conflicts = 0;  // records changed since, or another user's now, or gone: left alone

  // A record named on standard error: one that was mended or is in conflict, with what it held
  // when the mend found it.
  struct Named {
    JournalEntry entry;
    bool mended = false;
    bool gone = false;       // no longer wholly in the user file
    bool otherUser = false;  // the first bytes of its username are another user's now
    OwnedFields now;
    std::array<std::uint8_t, JournalEntry::kNameLength> nameNow{};
  };
  std::vector<Named> named;
};

}  // namespace ratiomon
