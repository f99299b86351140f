#pragma once

#include <memory>
#include <string_view>

#include "platform/contracts/clock.h"
#include "platform/contracts/file_system.h"
#include "report/entry_kind.h"
#include "rules/run_totals.h"

namespace ratiomon {

// RATIOMON.LOG, the plain-text record of one run: a dated header, one line per leech or
// unleech, and a summary of the counters. Every line ends in CR LF; a number is written as its
// NumberText and one blank. An entry line is in the file when writeEntry returns (sent, not
// synced); the header and the summary are buffered, and all is complete once close() has
// returned.
class RunLog {
 public:
  static constexpr const char* kFileName = "RATIOMON.LOG";

  RunLog(FileSystem& files, Clock& clock) : files_(files), clock_(clock) {}

  // Creates the log, or empties the one there, and writes the header with today's date.
  void open();

  bool isOpen() const { return file_ != nullptr; }

  // One entry line, sent to the file at once with one write; `username` is the whole username
  // field, of which the first 16 bytes are written as stored.
  void writeEntry(EntryKind kind, std::string_view username, float oldSecurity, float newLevel,
                  float downloads, float uploads);

  // The nine summary lines. Once they have been given to the log, a second call does nothing:
  // a finishing path that is gone through again after a failed close completes the summary
  // already there instead of writing another.
  void writeSummary(const RunTotals& totals);

  // Flushes and closes the log. When that fails the log stays open, so the caller may try
  // again.
  void close();

  // Drops the log as it stands, without failing: bytes the file system still takes are kept.
  // For the path where a failure has already been reported.
  void abandon() { file_.reset(); }

 private:
  FileSystem& files_;
  Clock& clock_;
  std::unique_ptr<OutputFile> file_;
  bool summaryGiven_ = false;
};

}  // namespace ratiomon
