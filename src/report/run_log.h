#pragma once

#include <memory>
#include <string_view>

#include "platform/contracts/clock.h"
#include "platform/contracts/file_system.h"
#include "report/entry_kind.h"
#include "rules/run_totals.h"

namespace ratiomon {

// RATIOMON.LOG, the plain-text record of one run: a dated header, one line per leech or
// unleech, and a summary of the counters. The log is locked while the run has it, so that a
// second run in the same folder cannot write into it at the same time. Every line ends in CR LF; a
// number is written as its NumberText and one blank. An entry line is in the file when writeEntry
// returns (sent, not synced); the header and the summary are buffered, and all is complete once
// close() has returned.
class RunLog {
 public:
  static constexpr const char* kFileName = "RATIOMON.LOG";

  RunLog(FileSystem& files, Clock& clock) : files_(files), clock_(clock) {}

  // Where a log left by a run that did not finish is kept: an 8.3 name that Notepad opens and
  // that a clean-up of *.BAK or *.OLD files leaves alone.
  static constexpr const char* kKeptFileName = "RATIOUNF.LOG";

  // Opening the log goes in four steps, so that a second run in the folder is kept out before
  // anything is changed and a killed run's entries are kept before they are emptied away:
  // openInPlace() opens (or creates) it without emptying it; lock() takes the run's lock;
  // keep() keeps it when its run did not finish; begin() empties it and writes the header. Only
  // a regular file is locked, kept or emptied in place; a device or a FIFO is written as ever.
  void openInPlace();

  // Returns false when the log is a regular file on a file system without locks, so that the
  // run goes on unguarded. Another run holding the lock raises Failure(permissionDenied).
  bool lock();

  // What keep() did with the log found in place.
  enum class Kept {
    no,         // it was finished, empty, or no regular file: nothing to keep
    added,      // it held entry lines and no summary, and was added to kKeptFileName
    foundKept,  // ... and kKeptFileName ended in it already: a run whose emptying failed had
                // added it, and left it in place
  };

  // When the log holds entry lines and no summary, appends it whole to kKeptFileName, which is
  // created when missing and never emptied, and made durable. A log that does not end in a line
  // end gets one there, so that the next kept log starts a line. A log that kKeptFileName
  // already ends in is not added again.
  Kept keep();

  // Empties the log in place and writes the header with today's date.
  void begin();

  // The four steps at once, for a caller that has no use for what lock() and keep() say.
  void open() {
    openInPlace();
    static_cast<void>(lock());
    static_cast<void>(keep());
    begin();
  }

  // Whether the log has begun: from then on it gets its summary.
  bool isOpen() const { return file_ != nullptr; }

  // One entry line, sent to the file at once with one write; `username` is the whole username
  // field, of which the first 16 bytes are written as stored.
  void writeEntry(EntryKind kind, std::string_view username, float oldSecurity, float newLevel,
                  float downloads, float uploads);

  // The nine summary lines. Once they have been given to the log, a second call does nothing:
  // a finishing path that is gone through again after a failed close completes the summary
  // already there instead of writing another.
  void writeSummary(const RunTotals& totals);

  // Sends what is buffered and makes every line given so far durable, the log kept open: before
  // the first record is written back, so that the header is on the disk before any change is,
  // and at the end of a walk, before the user file is made durable, so that a power cut after
  // that cannot leave a change on the disk whose entry line is not. Once a sync has failed it
  // is not tried again: the failure is the run's, and the finishing path goes on without it.
  void sync();

  // Flushes and closes the log. When that fails the log stays open, so the caller may try
  // again.
  void close();

  // Drops the log as it stands, without failing: bytes the file system still takes are kept.
  // For the path where a failure has already been reported.
  void abandon() {
    file_.reset();
    found_.reset();
  }

 private:
  FileSystem& files_;
  Clock& clock_;
  std::unique_ptr<LogFile> found_;  // the log as opened, until it begins
  std::unique_ptr<OutputFile> file_;
  bool summaryGiven_ = false;
  bool syncFailed_ = false;
};

}  // namespace ratiomon
