/*
 * Words what went wrong with the run's log, and what became of entry lines that an unfinished run
 * left in it. logCause picks a sentence by the failed step and, for a log in use, by the teller.
 * The CauseText functions after it tell of matters that are no failed step: an unfinished log that
 * was found, a preview cut short, and a log without a lock.
 */
#include "run/diagnosis/log_causes.h"

#include "run/diagnosis/cause_words.h"

namespace ratiomon::causes {

std::string logCause(const RunDiagnosis& diagnosis, const RunDiagnosis::Fault& fault,
                     CauseText::Teller teller) {
  const std::string log(kLog);
  const std::string kept(RunLog::kKeptFileName);
  switch (fault.step) {
    case RunStep::lockLog:
      // Only a denied permission is read as another run holding the log. Any other kind says that
      // locking itself failed, and must not send the sysop looking for a second run.
      if (fault.kind == FailureKind::permissionDenied) {
        // Most likely a scheduled run still at work when the sysop starts one by hand.
        return teller == CauseText::Teller::preview
                   ? log + " is in use: " + why(fault) +
                         ", so a run is in progress in this folder; a run started now would be "
                         "refused and change nothing"
                   : log + " is in use: " + why(fault) +
                         ", so a run is in progress in this folder; this run changed nothing "
                         "and left the log to it";
      }
      return log + " cannot be locked against a second run: " + why(fault);
    case RunStep::keepLog:
      // Once keeping them fails, the entry lines may stand nowhere but in the log, so the sentence
      // ends by saying that it was not replaced.
      return log + " holds the entry lines of a run that did not finish, and they could not " +
             "be kept in " + kept + ": " + why(fault) + "; the log was left as it was";
    case RunStep::openLog:
      // logOwner is set only when the log belongs to another user; while it is empty there is
      // nobody to name, and the plain sentence below serves.
      if (fault.kind == FailureKind::permissionDenied && !diagnosis.logOwner.empty()) {
        return std::string(kLog) + " cannot be replaced in the current folder: " + why(fault) +
               "; it belongs to the user " + shown(diagnosis.logOwner) +
               ", who may have run ratiomon here once: remove it, or give it to the board's "
               "user, and run ratiomon as that user every time";
      }
      return std::string(kLog) +
             " cannot be created or replaced in the current folder: " + why(fault);
    // A rule that fires writes its entry line first.
    case RunStep::applyRules:
    case RunStep::writeSummary:
    case RunStep::syncLog:
    case RunStep::closeLog:
      return std::string(kLog) + " cannot be written: " + why(fault);
    default:
      return {};
  }
}

}  // namespace ratiomon::causes

namespace ratiomon {

std::string CauseText::keptLog(Teller teller, bool foundKept, bool leftInPlace) {
  const std::string kept(RunLog::kKeptFileName);
  const std::string held =
      std::string(causes::kLog) + (teller == Teller::preview ? " holds" : " held") +
      " the entry lines of a run that did not finish (it was killed, or the machine lost power) "
      "and no summary";
  // A preview replaces nothing, so leftInPlace plays no part in its two sentences.
  if (teller == Teller::preview) {
    return foundKept
               ? held + "; " + kept +
                     " ends in it already (a run that could not replace it kept it), so a "
                     "run would replace it without adding it again"
               : held + "; a run would add it to the end of " + kept + " before it replaced it";
  }
  // Suppose a run adds the lines to the kept file and then cannot replace the log: it tells
  // foundKept false and leftInPlace true. The next run finds the kept file ending in the same
  // lines, comes here with foundKept true, and adds nothing twice.
  if (foundKept) {
    return held + "; " + kept + " ended in it already (a run that could not replace it kept it)" +
           (leftInPlace ? ", and this run could not replace it either: it stands as it was"
                        : ", so this run replaced it without adding it again");
  }
  // The lines are added before the log is replaced, so a run cut between the two steps leaves them
  // in both files and not in neither.
  return leftInPlace
             ? held + "; it was added to the end of " + kept +
                   ", but it could not be replaced and stands as it was: the next run "
                   "finds it there and does not add it again"
             : held + "; it was added to the end of " + kept + " before this run replaced it";
}

std::string CauseText::stoppedPreview() {
  return "stopped before it was done: the log on standard output is cut short, or missing, so "
         "it is not the " +
         std::string(causes::kLog) + " a run would write, and warnings may be missing too";
}

// Here the run went on without a lock, unlike at a failed lockLog step, so the text tells what the
// lock would have prevented.
std::string CauseText::unlockedLog() {
  return std::string(causes::kLog) +
         " could not be locked, since its file system has no locks; a second run started in "
         "this folder meanwhile would not have been kept out";
}

}  // namespace ratiomon
