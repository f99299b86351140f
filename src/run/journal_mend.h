#pragma once

#include <optional>
#include <string>

#include "files/leech_settings.h"
#include "files/user_file.h"
#include "platform/contracts/clock.h"
#include "platform/contracts/file_system.h"
#include "report/put_back_log.h"
#include "run/mend_report.h"
#include "runtime/run_step.h"

namespace ratiomon {

// The mend of a journal left unfinished: a run or an undo that was killed, or that lost its
// power, before its end mark. It mends only what it knows. For each record the journal names,
// where every byte of the three owned fields is the entry's before or after byte and the
// username is the entry's, the record is completed with the after bytes (it already holds them
// where its write-back reached the disk whole); a record that holds the before bytes whole was
// never written, and stays so; a record holding anything else was changed since by the board or
// the sysop, or holds another user, and is left alone as a conflict. Every record goes into the
// mend's log (PutBackLog, RATIOMND.LOG), the records are made durable, and the journal is kept,
// with an end mark that says it was mended, at the end of RATIOUNF.JNL, and marked so in its own
// file.
//
// An unfinished journal written over another user file than the one configured now is refused
// (Failure(illegalFunctionCall)), and so is one of a later format than this build reads: the
// first would mend the wrong file, and of the second it cannot be told whether it needs a mend.
// The sysop decides.
class JournalMend {
 public:
  // The reasons of the two refusals.
  static constexpr const char* kLaterFormat = "written in a later journal format";
  static constexpr const char* kOtherUserFile = "written over another user file";

  // `step` is set to the step under way, for the diagnosis.
  JournalMend(FileSystem& files, Clock& clock, UserFile& users, const LeechSettings& settings,
              RunStep& step)
      : files_(files), clock_(clock), users_(users), settings_(settings), step_(step) {}

  // Looks at the journal file `name`, and mends it when it is unfinished. With `replacedAfter`
  // the caller replaces the file next, and it is not marked in place. Nothing when there was
  // nothing to mend or tell: no file, an empty one, a finished journal, or one cut short before
  // its first entry was durable.
  std::optional<MendReport> mend(const std::string& name, bool replacedAfter);

  // The journal file last looked at, and the user file its header names (empty before a header
  // was read): what a refusal speaks of.
  const std::string& journal() const { return journal_; }
  const std::string& journalUserFile() const { return journalUserFile_; }

 private:
  // Mends the record one entry names, as the class says.
  void mendRecord(const JournalEntry& entry, PutBackLog& log, MendReport& report);

  // Keeps the journal's bytes [from, to) of `file` with `end` after them at the end of
  // RATIOUNF.JNL, unless they stand there already (a mend cut off before it marked its journal,
  // and done again). Returns how many bytes the copy takes.
  std::int64_t keep(SharedFile& file, std::int64_t from, std::int64_t to, const std::string& end);

  // Writes the copy, the last `size` bytes of RATIOUNF.JNL, into the journal's own file `name`.
  void markInPlace(const std::string& name, std::int64_t size);

  FileSystem& files_;
  Clock& clock_;
  UserFile& users_;
  const LeechSettings& settings_;
  RunStep& step_;
  std::string journal_;
  std::string journalUserFile_;
};

}  // namespace ratiomon
