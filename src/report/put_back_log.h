#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "files/journal_entry.h"
#include "files/journal_header.h"
#include "files/user_record.h"
#include "platform/contracts/clock.h"
#include "platform/contracts/file_system.h"

namespace ratiomon {

// The plain-text record of what a mend or an undo did with the records a journal names, in the
// run log's manner: a dated header naming the journal, one line per record, and a summary;
// CR LF line ends, each number as its NumberText and one blank, the first 16 bytes of each
// username as the board stored them. A mend's log (RATIOMND.LOG) gathers every mend, each
// added to the end of it, since each tells of a night that was cut off; an undo's (RATIOUND.LOG)
// is replaced by every undo, as the run's log is. Each line is sent to the file when it is
// written, before the record it names is changed. Failures raise Failure.
//
//   NIGHT OWL           MENDED RECORD: 2  OLDSEC: 30  NEWSEC: 10
//   GREEN FROG        * CONFLICT RECORD: 3  OLDSEC: 10  NEWSEC: 20  NOWSEC: 25  NOWEXP: 10
//
// OLDSEC and NEWSEC are the security before and after the journal's change; a conflict adds
// what the record holds now, and the first 16 bytes of the name it holds when that is another
// user's.
class PutBackLog {
 public:
  static constexpr const char* kMendFileName = "RATIOMND.LOG";
  static constexpr const char* kUndoFileName = "RATIOUND.LOG";

  enum class Kind { mend, undo };

  enum class Line {
    mended,     // a mend completed a record left part written
    complete,   // a mend found the record holding the change already
    unchanged,  // a mend found the record as it was before the change: never written
    putBack,    // an undo put the record's fields back as they were before the change
    undone,     // an undo found them as they were before the change already
    conflict,   // the record holds something else, or another user: left alone
    gone,       // the record no longer lies wholly inside the user file: left alone
  };

  PutBackLog(FileSystem& files, Clock& clock, Kind kind)
      : files_(files), clock_(clock), kind_(kind) {}

  const char* fileName() const { return kind_ == Kind::mend ? kMendFileName : kUndoFileName; }

  // Opens the log and writes the header: today's date, and the journal `journalName` with the
  // date of its header and the user file it names.
  void begin(std::string_view journalName, const JournalHeader& header);

  // For a file of several journals: the line that names the next one, before its records.
  void nextJournal(const JournalHeader& header);

  // One line, sent at once: what was done with the record `record` now holds (as it held it
  // before a mend or an undo changed it).
  void writeLine(Line line, const JournalEntry& entry, const UserRecord::Bytes& record);

  // The summary of the lines written, and the log made durable and closed.
  void finish();

  bool isOpen() const { return file_ != nullptr; }

  // Drops the log as it stands, without failing.
  void abandon() { file_.reset(); }

 private:
  FileSystem& files_;
  Clock& clock_;
  Kind kind_;
  std::unique_ptr<OutputFile> file_;
  std::size_t rule_ = 0;  // the length of the header's first line, and of its rules
  std::string journalName_;
  int counts_[7] = {};
};

}  // namespace ratiomon
