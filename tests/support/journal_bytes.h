#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/journal_defect.h"
#include "files/journal_end.h"
#include "files/journal_entry.h"
#include "files/journal_header.h"

namespace ratiomon::testing {

// What the journal reader makes of the bytes of a journal file: per journal its header, its
// entries and its end mark, and the defect the reading stopped at.
struct JournalBytes {
  struct Journal {
    JournalHeader header;
    std::vector<JournalEntry> entries;
    std::optional<JournalEnd> end;
  };
  std::vector<Journal> journals;
  JournalDefect defect = JournalDefect::none;

  static JournalBytes read(const std::string& bytes);
};

}  // namespace ratiomon::testing
