#pragma once

#include <string>
#include <vector>

#include "runtime/failure.h"
#include "undo/undo_report.h"

namespace ratiomon {

// The words of ratiomon-undo, each one line without its line end and without the program's
// name: what an undo did, the conflicts it left alone, and why it refused a journal. Text from
// the files (paths, names) is shown as CauseText shows it, safe on a terminal. Pure.
class UndoText {
 public:
  // What an undo of `journal` did (a dry run: would do): the line that tells it whole, then a
  // line for each record left alone. Nothing carried out by the nights is told as such.
  static std::vector<std::string> undone(const std::string& journal, const UndoReport& report,
                                         bool dryRun);

  // Why the journal `journal` was refused (`failure` from JournalUndo), with the user file
  // `userFile` RATIOMON.CFG names and `journalUserFile`, the one the journal names.
  static std::string refused(const std::string& journal, const Failure& failure,
                             const std::string& userFile, const std::string& journalUserFile);

  // The folder has no unfinished journal to mend.
  static std::string nothingToMend();

  // The user file RATIOMON.CFG names is not there: there is nothing to put back into.
  static std::string noUserFile(const std::string& userFile);

  // Another run holds the folder's lock, `why` as the system told it.
  static std::string lockHeld(const std::string& why);
};

}  // namespace ratiomon
