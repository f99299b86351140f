#include "run/diagnosis/log_causes.h"

#include "run/diagnosis/cause_words.h"

namespace ratiomon::causes {

std::string logCause(const RunDiagnosis& diagnosis, const RunDiagnosis::Fault& fault,
                     CauseText::Teller teller) {
  const std::string log(kLog);
  const std::string kept(RunLog::kKeptFileName);
  switch (fault.step) {
    case RunStep::lockLog:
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
      return log + " holds the entry lines of a run that did not finish, and they could not " +
             "be kept in " + kept + ": " + why(fault) + "; the log was left as it was";
    case RunStep::openLog:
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

// Root may write every file, so nothing fails for root; the board's user, who runs the board
// and the next night's run, then finds a log (and a user file) it may not replace.
void rootWarnings(const RunDiagnosis& diagnosis, CauseText::Teller teller,
                  std::vector<std::string>& warnings) {
  if (!diagnosis.ranAsRoot || (diagnosis.folderOwner.empty() && diagnosis.userFileOwner.empty())) {
    return;
  }
  const bool inFolder = !diagnosis.folderOwner.empty();
  const std::string& owner = inFolder ? diagnosis.folderOwner : diagnosis.userFileOwner;
  const std::string where =
      inFolder ? "in the current folder, which belongs to the user " + shown(owner)
               : "on " + userFile(diagnosis) + ", which belongs to the user " + shown(owner);
  // A user without a name is known by number ("#1001"): sudo takes that form, quoted so that a
  // shell does not read it as a comment, and a systemd unit the bare number.
  const bool numbered = owner.starts_with('#');
  const std::string sudoUser = numbered ? "'" + owner + "'" : owner;
  const std::string unitUser = numbered ? owner.substr(1) : owner;
  const std::string advice = "; run ratiomon as the board's user, such as with sudo -u " +
                             sudoUser + " ratiomon (and User=" + unitUser + " in a systemd unit)";
  // Root's writes leave a file its owner, so what a run as root leaves root's is what it
  // creates: a log where none stood (a log that was root's already stays so), and a user file
  // where none stood.
  const bool run = teller == CauseText::Teller::run;
  const bool logRoots = diagnosis.logOwner.empty() && (!run || diagnosis.logFound);
  std::string roots = logRoots ? std::string(kLog) : std::string();
  if (diagnosis.userFileCreated) {
    roots += (roots.empty() ? "" : " and ") +
             std::string(run ? "the user file it created" : "the user file it creates");
  }
  const bool both = logRoots && diagnosis.userFileCreated;
  std::string left;
  if (roots.empty()) {
    left =
        "the files there keep their owner when root writes them, but a run as root leaves "
        "root's any file it creates (" +
        std::string(kLog) + " when it is missing), which " + shown(owner) + " cannot replace";
  } else if (run) {
    left = roots + (both ? " are" : " is") + " now root's, and " + shown(owner) +
           " cannot replace " + (both ? "them" : "it");
  } else {
    left = "a run as root leaves " + roots + " root's, and " + shown(owner) + " cannot replace " +
           (both ? "them" : "it");
  }
  warnings.push_back((run ? "this run was root's, " : "this preview is root's, ") + where + ": " +
                     left + advice);
}

}  // namespace ratiomon::causes

namespace ratiomon {

std::string CauseText::keptLog(Teller teller) {
  const std::string kept(RunLog::kKeptFileName);
  if (teller == Teller::preview) {
    return std::string(causes::kLog) +
           " holds the entry lines of a run that did not finish (it was killed, or the machine " +
           "lost power) and no summary; a run would add it to the end of " + kept +
           " before it replaced it";
  }
  return std::string(causes::kLog) +
         " held the entry lines of a run that did not finish (it was killed, or the machine " +
         "lost power) and no summary; it was added to the end of " + kept +
         " before this run replaced it";
}

std::string CauseText::stoppedPreview() {
  return "stopped before it was done: the log on standard output is cut short, or missing, so "
         "it is not the " +
         std::string(causes::kLog) + " a run would write, and warnings may be missing too";
}

std::string CauseText::unlockedLog() {
  return std::string(causes::kLog) +
         " could not be locked, since its file system has no locks; a second run started in "
         "this folder meanwhile would not have been kept out";
}

}  // namespace ratiomon
