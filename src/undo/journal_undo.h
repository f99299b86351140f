#pragma once

#include <string>

#include "files/journal_file.h"
#include "files/leech_settings.h"
#include "files/user_file.h"
#include "platform/contracts/clock.h"
#include "platform/contracts/file_system.h"
#include "platform/contracts/stop_request.h"
#include "report/put_back_log.h"
#include "undo/undo_report.h"

namespace ratiomon {

// Puts back the three owned fields of every record the nights of a journal file changed, newest
// night first, only where the record still holds exactly what that night wrote and the name is
// the entry's, so that every change the board made since is kept. A record that holds the
// night's before bytes already counts as undone; one that holds anything else, or another user,
// or lies past the file's end, is left alone as a conflict. An older night undone over a newer
// one therefore shows its records in conflict, never as a mix of the two.
//
// It works as a run does: the records of up to kChanges put-backs are judged ahead, their entries
// go into its own journal (RATIOUND.JNL) with one sync, and only then are they written back one
// by one, each named in its log (PutBackLog, RATIOUND.LOG) as it is carried out; the journal's
// end mark comes after the user file's sync. So an undo that is killed is finished by the next run
// or undo, which mends its journal.
//
// A file that holds no journal, one cut short or damaged, one of a later format, one of an undo,
// or one written over another user file than the one configured now is refused before anything
// is changed (Failure(illegalFunctionCall), the reason one of the constants below); a file
// restored from a copy, or grown since, is no reason: the entries decide, record by record.
class JournalUndo {
 public:
  static constexpr std::size_t kChanges = 256;

  static constexpr const char* kNoJournal = "holds no journal";
  static constexpr const char* kCutShort = "is cut short";
  static constexpr const char* kDamaged = "is damaged";
  static constexpr const char* kLaterFormat = "is of a later journal format";
  static constexpr const char* kOfAnUndo = "is the journal of an undo";
  static constexpr const char* kOtherBoard = "was written over another user file";

  JournalUndo(FileSystem& files, Clock& clock, UserFile& users, const LeechSettings& settings,
              StopRequest& stop)
      : files_(files), clock_(clock), users_(users), settings_(settings), stop_(stop) {}

  // Undoes the nights of the journal file `path`. A stop ends it after the record in progress,
  // with what it did made durable.
  UndoReport undo(const std::string& path);

  // After a refusal for another user file: the path the journal names.
  const std::string& journalUserFile() const { return journalUserFile_; }

  // Whether a record was written back, or begun to be: after a failure, whether the undo
  // changed anything.
  bool wroteAny() const { return wroteAny_; }

 private:
  FileSystem& files_;
  Clock& clock_;
  UserFile& users_;
  const LeechSettings& settings_;
  StopRequest& stop_;
  std::string journalUserFile_;
  bool wroteAny_ = false;
};

}  // namespace ratiomon
