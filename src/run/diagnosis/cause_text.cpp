/*
 * Chooses the words that explain a run to a person, from the RunDiagnosis it left behind.
 * failure() yields one text for the run's fault, taking a name clash or an untrusted place ahead
 * of the step that failed and falling back on stepName() when the step has no account of its own.
 * warnings() and notes() pass one list through a series of helpers, skipping those whose input the
 * run never got. smallWindow() needs no diagnosis, only the window's size and the host's wording.
 */
#include "run/diagnosis/cause_text.h"

#include "platform/contracts/screen_frame.h"
#include "run/diagnosis/cause_words.h"
#include "run/diagnosis/config_causes.h"
#include "run/diagnosis/host_hints.h"
#include "run/diagnosis/journal_causes.h"
#include "run/diagnosis/log_causes.h"
#include "run/diagnosis/refusal_causes.h"
#include "run/diagnosis/user_file_causes.h"

// The entry points: each cause and warning comes from the file of its subject (the
// configuration, the user file, the log, the host's names); this file only picks the subject.
namespace ratiomon {

namespace {

// Each phrase is worded to follow "while " in failure()'s general sentence. The switch has no
// default, so a compiler that warns about unhandled enumerators can point out a step added without
// a phrase.
std::string stepName(RunStep step) {
  switch (step) {
    case RunStep::openConfig:
      return "opening " + std::string(causes::kConfig);
    case RunStep::loadSettings:
      return "reading " + std::string(causes::kConfig);
    case RunStep::openUserFile:
      return "opening the user file";
    case RunStep::openLog:
      return "creating " + std::string(causes::kLog);
    case RunStep::drawTemplate:
      return "drawing the screen";
    case RunStep::countUsers:
      return "counting the users";
    case RunStep::readRecord:
      return "reading a record";
    case RunStep::applyRules:
      return "judging a record";
    case RunStep::writeBack:
      return "writing a record back";
    case RunStep::showRecord:
      return "showing a record";
    case RunStep::pollKeyboard:
      return "reading the keyboard";
    case RunStep::closeUserFile:
      return "closing the user file";
    case RunStep::closeConfig:
      return "closing " + std::string(causes::kConfig);
    case RunStep::writeSummary:
      return "writing the summary";
    case RunStep::closeLog:
      return "closing " + std::string(causes::kLog);
    case RunStep::syncLog:
      return "making " + std::string(causes::kLog) + " durable";
    case RunStep::lockLog:
      return "locking " + std::string(causes::kLog);
    case RunStep::keepLog:
      return "keeping the unfinished " + std::string(causes::kLog);
    case RunStep::checkStartFolder:
      return "checking the current folder";
    case RunStep::checkConfig:
      return "checking " + std::string(causes::kConfig);
    case RunStep::checkUserPath:
      return "checking the user file's path";
    case RunStep::openJournal:
      return "creating " + std::string(causes::kJournal);
    case RunStep::writeJournal:
      return "writing " + std::string(causes::kJournal);
    case RunStep::syncJournal:
      return "making " + std::string(causes::kJournal) + " durable";
    case RunStep::endJournal:
      return "ending " + std::string(causes::kJournal);
    case RunStep::mendJournal:
      return "mending an unfinished journal";
    case RunStep::keepJournal:
      return "keeping an unfinished journal";
  }
  return "running";
}

}  // namespace

std::string CauseText::failure(const RunDiagnosis& diagnosis, Teller teller,
                               const HostConventions& host) {
  using namespace causes;
  // CheckerRun records a fault whenever a trap fires, so without one there is nothing to explain
  // and the text is empty. The test must come before the dereference below.
  if (!diagnosis.fault) {
    return {};
  }
  const RunDiagnosis::Fault& fault = *diagnosis.fault;
  if (diagnosis.clash) {
    return clashCause(diagnosis, teller);
  }
  // CheckerRun raises this refusal as permissionDenied during checkStartFolder, checkConfig or
  // checkUserPath. None of them has a case in the switch, so without this test the reader would
  // get only the general sentence.
  if (diagnosis.untrusted) {
    return untrustedCause(diagnosis, teller);
  }
  switch (fault.step) {
    case RunStep::openConfig:
      return configOpenCause(diagnosis, fault);
    case RunStep::loadSettings:
      return configCause(diagnosis, fault, host);
    case RunStep::openUserFile:
      return userFileOpenCause(diagnosis, fault, teller, host);
    case RunStep::writeBack:
      // In the walk this step also covers storing the two security values in the record before it
      // is written, so an overflow is put down to the levels and other kinds of failure to the
      // user file.
      if (fault.kind == FailureKind::overflow) {
        return levelCause(diagnosis, fault);
      }
      return userFileCause(diagnosis, fault);
    case RunStep::countUsers:
    case RunStep::readRecord:
    case RunStep::closeUserFile:
      return userFileCause(diagnosis, fault);
    case RunStep::openLog:
    // During this step LeechRules::apply() is handed the log, so a failure in it is explained as
    // the log's.
    case RunStep::applyRules:
    case RunStep::writeSummary:
    case RunStep::syncLog:
    case RunStep::closeLog:
    case RunStep::lockLog:
    case RunStep::keepLog:
      return logCause(diagnosis, fault, teller);
    case RunStep::openJournal:
    case RunStep::writeJournal:
    case RunStep::syncJournal:
    case RunStep::endJournal:
    case RunStep::mendJournal:
    case RunStep::keepJournal:
      return journalCause(diagnosis, fault, teller);
    case RunStep::pollKeyboard:
      if (fault.kind == FailureKind::illegalFunctionCall) {
        return "standard input gave a byte 0 where a key was read; run it with standard input "
               "from " +
               std::string(host.nullDevice);
      }
      break;
    default:
      break;
  }
  // Keyboard failures other than illegalFunctionCall end here too, as do steps without a case. For
  // one at showRecord the sentence ends "while showing a record".
  return why(fault) + " while " + stepName(fault.step);
}

std::vector<std::string> CauseText::warnings(const RunDiagnosis& diagnosis, Teller teller,
                                             const HostConventions& host) {
  using namespace causes;
  std::vector<std::string> warnings;
  numberLineWarnings(diagnosis, warnings);
  if (diagnosis.settingsLoaded()) {
    orderWarnings(diagnosis.settings, warnings);
    levelWarnings(diagnosis, warnings);
    // This tests that a length was counted, not that it is above zero: an empty file, with length
    // 0, still goes on to the user file's warnings.
    if (diagnosis.userFileLength) {
      userFileWarnings(diagnosis, host, *diagnosis.userFileLength, teller, warnings);
    }
  }
  return warnings;
}

std::vector<std::string> CauseText::notes(const RunDiagnosis& diagnosis,
                                          const HostConventions& host) {
  using namespace causes;
  std::vector<std::string> notes;
  if (host.oemNames && diagnosis.config.taken >= 1) {
    oemNameNote(diagnosis.config.lines[0], notes);
  }
  markNote(diagnosis, notes);
  return notes;
}

// The caller decides that the window is too small; nothing is compared here. For 60 columns and 20
// rows the text says "this one had 60x20".
std::string CauseText::smallWindow(int columns, int rows, const HostConventions& host) {
  return "the status screen needs a " + std::string(host.window) + " of at least " +
         std::to_string(kScreenColumns) + "x" + std::to_string(kScreenRows) + "; this one had " +
         std::to_string(columns) + "x" + std::to_string(rows) +
         ", so part of the screen was cut off";
}

}  // namespace ratiomon
