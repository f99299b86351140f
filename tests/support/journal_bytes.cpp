/*
 * Puts the bytes into a file in memory and runs the journal reader over it, journal by journal.
 */
#include "support/journal_bytes.h"

#include "files/journal_reader.h"
#include "support/memory_file_system.h"

namespace ratiomon::testing {

JournalBytes JournalBytes::read(const std::string& bytes) {
  MemoryFileSystem files;
  files.put("JOURNAL", bytes);
  const auto file = files.openReadOnly("JOURNAL");
  JournalReader reader(*file);
  JournalBytes reading;
  while (reader.nextJournal()) {
    Journal journal;
    journal.header = reader.header();
    while (reader.nextEntry()) {
      journal.entries.push_back(reader.entry());
    }
    // Asked for once the entries have run out, as the defect is once the journals have.
    journal.end = reader.end();
    reading.journals.push_back(journal);
  }
  reading.defect = reader.defect();
  return reading;
}

}  // namespace ratiomon::testing
