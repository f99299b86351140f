/*
 * Words the troubles of the board's user file, from opening it to the length it has.
 * userFileOpenCause chooses by the kind of failure, since there the cure depends on what the
 * system refused, while userFileCause chooses by the step of the walk. userFileWarnings appends to
 * the caller's list what looks wrong in a file that is missing, empty or of an odd length, and
 * CauseText::unwrittenRecord tells of a record that the file lost during the walk.
 */
#include "run/diagnosis/user_file_causes.h"

#include "files/record_layout.h"
#include "files/user_file.h"
#include "run/diagnosis/cause_words.h"
#include "run/diagnosis/host_hints.h"

namespace ratiomon {

namespace causes {

std::string userFileOpenCause(const RunDiagnosis& diagnosis, const RunDiagnosis::Fault& fault,
                              CauseText::Teller teller, const HostConventions& host) {
  const std::string& path = diagnosis.settings.userFilePath;
  // An empty path is caught before the kind of failure is looked at, because the sentences below
  // name the file and here there is no name to give.
  if (path.empty()) {
    return "line 1 of " + std::string(kConfig) +
           " is empty: it must give the path of the board's user file";
  }
  switch (fault.kind) {
    case FailureKind::fileNotFound:
      if (teller == CauseText::Teller::preview) {
        return userFile(diagnosis) +
               " does not exist; a run would create it empty and find no users" +
               pathHints(diagnosis, host);
      }
      // A run creates a missing file, so here a folder on the way is missing.
      [[fallthrough]];
    case FailureKind::pathNotFound:
      // A missing drive is the narrower cause and is tested first: for a path on Q: where no such
      // drive exists, talk of a missing folder would send the sysop to look in the wrong place.
      if (!diagnosis.missingDrive.empty()) {
        return userFile(diagnosis) + " cannot be created: " + why(fault) + "; the drive " +
               diagnosis.missingDrive + " does not exist on this system" +
               pathHints(diagnosis, host);
      }
      return userFile(diagnosis) + " cannot be created: " + why(fault) +
             "; a folder on its path does not exist" + pathHints(diagnosis, host);
    case FailureKind::permissionDenied:
      // The attribute explains the refusal by itself, so the sentence gives the command that
      // clears it in place of the system's words.
      if (diagnosis.userFileReadOnly) {
        return userFile(diagnosis) + " cannot be opened for writing: it has the read-only " +
               "attribute; clear it with attrib -r " + shown(path);
      }
      // A refusal of the run's own (a planted link, a second name) asks for no rights.
      return userFile(diagnosis) + " cannot be opened for reading and writing: " + why(fault) +
             (ownReason(fault) ? "" : "; the user who runs ratiomon must be able to write it");
    default:
      return userFile(diagnosis) + " cannot be opened for reading and writing: " + why(fault) +
             pathHints(diagnosis, host);
  }
}

std::string userFileCause(const RunDiagnosis& diagnosis, const RunDiagnosis::Fault& fault) {
  // Only the steps that deal with one record use this. While the users are counted recordNumber is
  // still 0, and closing concerns the file as a whole, so those sentences leave it out.
  const std::string record = "record " + number(diagnosis.recordNumber);
  switch (fault.step) {
    case RunStep::countUsers:
      return "the length of " + userFile(diagnosis) + " cannot be read: " + why(fault);
    case RunStep::readRecord:
      if (fault.kind == FailureKind::badRecordNumber) {
        // The walk ends only at a short read, so even a file that ends with the last record a
        // run can reach stops here, one record further on.
        return userFile(diagnosis) + " is larger than 2 GiB: a run reaches records up to number " +
               std::to_string(UserFile::kLastRecordNumber) + " only, and stops at " + record;
      }
      return record + " of " + userFile(diagnosis) + " cannot be read: " + why(fault);
    case RunStep::writeBack:
      return record + " cannot be written back to " + userFile(diagnosis) + ": " + why(fault);
    // The failure is told as one of durability and names no record, since a write that failed by
    // itself is told under writeBack.
    case RunStep::closeUserFile:
      return "the records written back to " + userFile(diagnosis) +
             " cannot be made durable: " + why(fault);
    default:
      return {};
  }
}

void userFileWarnings(const RunDiagnosis& diagnosis, const HostConventions& host,
                      std::int64_t length, CauseText::Teller teller,
                      std::vector<std::string>& warnings) {
  // The nightly teller counts as a run here, since it too tells of something that was done.
  const bool run = teller != CauseText::Teller::preview;
  // This must come before the test for length 0: a file just created is empty as well, and would
  // otherwise be told as one that had been there all along. Each early return keeps it to one
  // warning.
  if (diagnosis.userFileCreated) {
    warnings.push_back(userFile(diagnosis) +
                       (run ? " did not exist, so this run created it empty and found no users"
                            : " does not exist; a run would create it empty and find no users") +
                       pathHints(diagnosis, host));
    return;
  }
  // An empty file needs a test of its own, because 0 leaves no remainder and would pass the check
  // below without a word.
  if (length == 0) {
    warnings.push_back(
        userFile(diagnosis) +
        (run ? " is empty, so this run found no users" : " is empty, so a run finds no users") +
        pathHints(diagnosis, host));
    return;
  }
  // The remainder is the part of a record at the end: a file of three whole records and 5 bytes
  // more has a tail of 5.
  const std::int64_t tail = length % static_cast<std::int64_t>(RecordLength);
  if (tail != 0) {
    warnings.push_back(userFile(diagnosis) + " is " + std::to_string(length) +
                       " bytes, not a whole number of " + std::to_string(RecordLength) +
                       "-byte records: its last " + std::to_string(tail) +
                       " bytes are counted but never judged");
  }
}

}  // namespace causes

// A rule writes its entry line before the record goes back to the file, so the log can name a
// change that was never made; this line tells the sysop which one.
std::string CauseText::unwrittenRecord(std::int32_t recordNumber) {
  return "record " + std::to_string(recordNumber) +
         " was logged but not written back: the board had cut the user file short before it, "
         "so the walk ended there";
}

}  // namespace ratiomon
