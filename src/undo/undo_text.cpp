/*
 * Builds the sentences an undo ends with, from a finished report or a caught Failure. undone()
 * strings the counts together as clauses of one line and adds a line per conflict. refused() picks
 * its sentence by the kind and reason JournalUndo threw; the reasons are matched by their text, so
 * a new constant there needs a branch here or it gets the general sentence at the end.
 */
#include "undo/undo_text.h"

#include "files/journal_file.h"
#include "report/date_text.h"
#include "report/put_back_log.h"
#include "run/diagnosis/cause_words.h"
#include "undo/journal_undo.h"

namespace ratiomon {

namespace {

std::string dated(const JournalHeader& night) {
  return dateTimeText(night.written);
}

// Reads two bytes, low one first, as a signed 16-bit number. Bytes 44 and 1 give 44 + 256 = 300;
// bytes 251 and 255 give 65531, which the cast turns into -5. The position at + 1 must still lie
// inside the fields.
std::string level(const OwnedFields& fields, std::size_t at) {
  return causes::number(static_cast<float>(
      static_cast<std::int16_t>(fields.bytes[at] | (fields.bytes[at + 1] << 8))));
}

// The length is passed along because the array need not end in a zero byte.
std::string shownName(const std::array<std::uint8_t, JournalEntry::kNameLength>& name) {
  return causes::shown({reinterpret_cast<const char*>(name.data()), name.size()});
}

}  // namespace

std::vector<std::string> UndoText::undone(const std::string& journal, const UndoReport& report,
                                          bool dryRun) {
  using causes::counted;
  std::string nights;
  for (const JournalHeader& night : report.nights) {
    nights += (nights.empty() ? "" : ", ") + dated(night);
  }
  const std::string log = PutBackLog::kUndoFileName;
  std::vector<std::string> lines;
  // With all three counts at zero the clauses below would say nothing, so one sentence replaces
  // them, in a dry run too.
  if (!report.anything()) {
    lines.push_back(causes::shown(journal) + " names no change that its " +
                    (report.nights.size() == 1 ? "night" : "nights") + " (" + nights +
                    ") carried out: there is nothing to undo");
    return lines;
  }
  // The put-back count stands first even when it is 0; the later clauses appear only for counts
  // above zero. With putBack 3, undone 0 and conflicts 1, the line tells of the 3 records, skips
  // the held ones, says that 1 "was left alone as a conflict" and ends with the log's name.
  std::string whole = std::string(dryRun ? "would put back " : "put back ") +
                      counted(static_cast<std::size_t>(report.putBack), "record", "records") +
                      " as " + (report.nights.size() == 1 ? "the night" : "the nights") + " of " +
                      nights + " in " + causes::shown(journal) + " found them";
  if (report.undone > 0) {
    whole += "; " + counted(static_cast<std::size_t>(report.undone), "record", "records") +
             (report.undone == 1 ? " held" : " held") + " that already";
  }
  // A dry run says "would be" for any number; otherwise 1 takes "was" and 2 or more take "were".
  if (report.conflicts > 0) {
    whole += "; " + counted(static_cast<std::size_t>(report.conflicts), "record", "records") +
             (dryRun                  ? " would be"
              : report.conflicts == 1 ? " was"
                                      : " were") +
             " left alone as " + (report.conflicts == 1 ? "a conflict" : "conflicts");
  }
  if (report.stopped) {
    whole += "; a stop ended the undo before the rest: run it again to finish it";
  }
  whole += dryRun ? "; nothing was changed" : "; " + log + " names each";
  lines.push_back(whole);
  for (const UndoReport::Conflict& conflict : report.conflicted) {
    std::string line = "record " + std::to_string(conflict.entry.recordNumber) + " (" +
                       shownName(conflict.entry.name) + ")" +
                       (dryRun ? " would be left alone: " : " was left alone: ");
    // Tested before otherUser, because JournalUndo works that flag out for a gone record as well,
    // and both can be set.
    if (conflict.gone) {
      line += "it no longer lies wholly inside the user file";
    } else if (conflict.otherUser) {
      line += "it holds another user now, " + shownName(conflict.nameNow);
    } else {
      // Security is the 16-bit value at byte 0 of the owned fields, expire security the one at
      // byte 2. The night comes from the conflict itself, since a journal file can hold several.
      line += "it holds security " + level(conflict.now, 0) + " and expire security " +
              level(conflict.now, 2) + ", and its fields are not what the night of " +
              dated(conflict.night) +
              " wrote, so the board, the sysop or a later night changed it since";
    }
    lines.push_back(line);
  }
  return lines;
}

std::string UndoText::refused(const std::string& journal, const Failure& failure,
                              const std::string& userFile, const std::string& journalUserFile) {
  const std::string shown = causes::shown(journal);
  const std::string_view reason = failure.reason();
  const std::string nothing = "; nothing was changed";
  // Has to come before the next test: a missing file and a file without a journal carry the same
  // reason, and the kind is what separates them.
  if (failure.kind() == FailureKind::fileNotFound && reason == JournalUndo::kNoJournal) {
    return "there is no journal " + shown + nothing;
  }
  if (reason == JournalUndo::kNoJournal) {
    return shown + " holds no journal: it does not begin as one does" + nothing;
  }
  if (reason == JournalUndo::kCutShort) {
    return shown +
           " is cut short: its last journal has no end mark (it was copied while a run "
           "wrote it, or a run was cut off; a run in the folder mends its own)" +
           nothing;
  }
  if (reason == JournalUndo::kDamaged) {
    return shown + " is damaged: bytes of it fail their checksum" + nothing;
  }
  if (reason == JournalUndo::kLaterFormat) {
    return shown +
           " was written by a later ratiomon, in a journal format this one does not "
           "read: undo it with that ratiomon" +
           nothing;
  }
  if (reason == JournalUndo::kOfAnUndo) {
    return shown + " is the journal of an undo, not of a night: an undo is not undone" + nothing;
  }
  if (reason == JournalUndo::kOtherBoard) {
    return shown + " was written over the user file " + causes::shown(journalUserFile) +
           ", but RATIOMON.CFG names " + causes::shown(userFile) +
           ": it is another board's journal, or the board moved; undo it in that board's "
           "folder, or with that path on line 1" +
           nothing;
  }
  // Reached by reasons that are not JournalUndo's own. Such a failure may come after writing has
  // begun, so this sentence does not claim that nothing was changed.
  return shown + " cannot be undone: " +
         (reason.empty() ? std::string(failure.text()) : std::string(reason));
}

std::string UndoText::nothingToMend() {
  return std::string("no journal in this folder was left unfinished: ") +
         JournalFile::kRunFileName + " and " + JournalFile::kUndoFileName + " need no mend";
}

std::string UndoText::noUserFile(const std::string& userFile) {
  return "the user file " + causes::shown(userFile) +
         " (line 1 of RATIOMON.CFG) is not there: there is nothing to put back into, and "
         "nothing was changed";
}

// The reason lands in the middle of the sentence, so it must come without a line end.
std::string UndoText::lockHeld(const std::string& why) {
  return "RATIOMON.LOG is in use: " + why +
         ", so a run is in progress in this folder; the undo changed nothing: run it once the "
         "run is over";
}

}  // namespace ratiomon
