#include "run/diagnosis/journal_causes.h"

#include "run/diagnosis/cause_words.h"

namespace ratiomon::causes {

std::string journalCause(const RunDiagnosis::Fault& fault) {
  const std::string journal(kJournal);
  switch (fault.step) {
    case RunStep::openJournal:
      return journal + " cannot be created or replaced in the current folder: " + why(fault) +
             "; no record was changed";
    // Entries go into the journal, durably, before the records they name are changed.
    case RunStep::writeJournal:
    case RunStep::syncJournal:
      return journal + " cannot be written: " + why(fault) +
             "; the records it was to name ahead were not changed";
    case RunStep::endJournal:
      return journal + " cannot be ended: " + why(fault) +
             "; every change of the run is durable, and the next run will find the journal " +
             "unfinished and look at each record it names";
    default:
      return {};
  }
}

}  // namespace ratiomon::causes
