#include "run/checker_run.h"

#include <cstdio>

#include "report/put_back_log.h"
#include "rules/leech_rules.h"
#include "runtime/arithmetic.h"
#include "runtime/exit_status.h"
#include "runtime/trap_messages.h"

namespace ratiomon {

CheckerRun::CheckerRun(RunPlatform& platform) : CheckerRun(platform, nullptr) {}

CheckerRun::CheckerRun(RunPlatform& platform, DistinctFiles& files)
    : CheckerRun(platform, &files) {}

CheckerRun::CheckerRun(RunPlatform& platform, DistinctFiles* files)
    : platform_(platform),
      ownFiles_(files == nullptr ? std::make_unique<DistinctFiles>(platform.files) : nullptr),
      files_(files == nullptr ? *ownFiles_ : *files),
      users_(files_),
      log_(files_, platform.clock),
      journal_(files_, JournalFile::kRunFileName),
      ahead_(users_, journal_, log_, settings_, step_),
      mend_(files_, platform.clock, users_, settings_, step_),
      keys_(platform.keyboard) {}

std::vector<std::string> CheckerRun::ownFileNames() {
  return {RunLog::kFileName,          RunLog::kKeptFileName,      JournalFile::kRunFileName,
          JournalFile::kKeptFileName, JournalFile::kUndoFileName, PutBackLog::kMendFileName,
          PutBackLog::kUndoFileName};
}

std::optional<UntrustedPlace> CheckerRun::untrustedConfig(const FileSystem& files,
                                                          const FileIdentity& config) {
  if (!files.runsAsRoot() ||
      (config.otherOwner.empty() &&
       (!config.othersMayWrite || config.kind == FileIdentity::Kind::device))) {
    return std::nullopt;
  }
  return UntrustedPlace{kConfigFileName, config.otherOwner.empty() ? "root" : config.otherOwner,
                        config.otherOwner.empty() ? UntrustedPlace::Why::othersMayWrite
                                                  : UntrustedPlace::Why::ownedByOther,
                        false};
}

int CheckerRun::run() {
  try {
    if (start()) {
      walk();
    }
  } catch (const Failure& failure) {
    // A stop asked for before the log was open ends the run with nothing written, also when it
    // cut something short (a configuration still coming through a pipe): that is no failure
    // to show.
    if (!stoppedEarly()) {
      fire(armed_, failure);
    }
  }
  finishThroughTraps();
  // A run stopped before its log was open had shown nothing yet, and shows nothing now.
  if (!stoppedEarly_) {
    platform_.display.release(status_.frame());
  }
  return trapFired_ ? ExitStatus::kFailed : ExitStatus::kGood;
}

// Returns false when the walk is not to begin: a stop was asked for before it.
bool CheckerRun::start() {
  armed_ = Trap::configOpen;
  step_ = RunStep::checkStartFolder;
  refuseUntrusted(files_.untrustedStart());
  step_ = RunStep::openConfig;
  config_ = files_.openInput(kConfigFileName);
  armed_ = Trap::run;

  // What RATIOMON.CFG says decides which file root writes, so nobody but root may have
  // written it.
  step_ = RunStep::checkConfig;
  if (files_.runsAsRoot()) {
    refuseUntrusted(untrustedConfig(files_, config_->identity()));
  }

  step_ = RunStep::loadSettings;
  settings_ = loadSettings(*config_, &settingsTrace_);
  step_ = RunStep::closeConfig;
  config_.reset();

  // A stop before the log is open leaves every file as it was: the user file is not created,
  // the log not replaced.
  if (stoppedEarly()) {
    return false;
  }
  step_ = RunStep::checkUserPath;
  refuseUntrusted(files_.untrustedPath(settings_.userFilePath));
  step_ = RunStep::openUserFile;
  // Line 1 may name none of the run's own files, whether tonight's run would open it or not,
  // and whether it is there or would be created.
  files_.reserve(ownFileNames());
  users_.open(settings_.userFilePath);
  if (stoppedEarly()) {
    return false;
  }
  step_ = RunStep::openLog;
  log_.openInPlace();
  step_ = RunStep::lockLog;
  logUnlocked_ = !log_.lock();
  step_ = RunStep::keepLog;
  logKept_ = log_.keep();
  // A journal left unfinished is mended before anything of tonight's is written: its own and
  // an undo's, which is otherwise finished by running the undo again. The run's is replaced
  // right after, once kept.
  for (const char* journal : {JournalFile::kRunFileName, JournalFile::kUndoFileName}) {
    if (auto report = mend_.mend(journal, journal == std::string(JournalFile::kRunFileName))) {
      mends_.push_back(std::move(*report));
    }
  }
  step_ = RunStep::openLog;
  log_.begin();
  step_ = RunStep::drawTemplate;
  status_.drawTemplate();
  platform_.display.update(status_.frame());

  recordNumber_ = 1;
  step_ = RunStep::countUsers;
  totals_.userCount = users_.userCount();
  updated_ = false;
  totals_.leechCount = 0;
  totals_.newLeechCount = 0;
  totals_.unleechCount = 0;
  step_ = RunStep::openJournal;
  journal_.begin(journalHeader());
  journalBegun_ = true;
  // Once the log is open a stop is taken as Escape is: the summary is written.
  return !platform_.stop.requested();
}

JournalHeader CheckerRun::journalHeader() {
  JournalHeader header;
  header.kind = JournalHeader::Kind::run;
  header.written = platform_.clock.today();
  header.settings = settings_;
  header.userFileLength = users_.countedLength().value_or(0);
  const FileIdentity identity = users_.identity();
  header.fileVolume = identity.volume;
  header.fileIndexHigh = identity.indexHigh;
  header.fileIndexLow = identity.indexLow;
  return header;
}

void CheckerRun::refuseUntrusted(std::optional<UntrustedPlace> place) {
  if (place) {
    untrusted_ = std::move(place);
    throw Failure(FailureKind::permissionDenied,
                  "a user other than root could have planted a name there");
  }
}

bool CheckerRun::stoppedEarly() {
  if (platform_.stop.requested() && !log_.isOpen()) {
    stoppedEarly_ = true;
  }
  return stoppedEarly_;
}

void CheckerRun::walk() {
  for (;;) {
    step_ = RunStep::readRecord;
    const std::int32_t n = toInt32(recordNumber_);
    if (!ahead_.take(n, judged_)) {
      return;
    }
    UserRecord& record = users_.record();
    RecordValues& values = judged_.values;

    // The record was judged when it was read; its turn carries that judgement out, and one no
    // rule changes has nothing to carry out.
    step_ = RunStep::applyRules;
    updated_ = judged_.verdict != LeechRules::Verdict::none &&
               LeechRules::apply(judged_.verdict, record, values, settings_, totals_, log_);
    if (updated_) {
      step_ = RunStep::writeBack;
      record.storeInt16(RecordField::security, values.security);
      record.storeInt16(RecordField::expireSecurity, values.expireSecurity);
      writingBack_ = true;
      if (users_.writeRecord(n)) {
        ahead_.carriedOut();
      } else {
        // The board cut its file short under this record since it was read. It is shown as
        // judged, its entry and counts stand as for any failed write-back, and the walk ends
        // as at the end of the file.
        unwrittenRecord_ = n;
      }
      writingBack_ = false;
    }

    // A record whose frame nobody will see may be only noted; the screen catches up when it
    // is next read.
    step_ = RunStep::showRecord;
    const StatusScreen::Frame frame =
        platform_.display.wantsFrame() ? StatusScreen::Frame::seen : StatusScreen::Frame::unseen;
    if (status_.showRecord(recordNumber_, updated_, record, values, totals_, frame)) {
      platform_.display.update(status_.frame());
    }
    updated_ = false;
    if (unwrittenRecord_) {
      return;
    }

    step_ = RunStep::pollKeyboard;
    keyCode_ = keys_.poll();
    if (keyCode_ == KeyPoll::kEscape || platform_.stop.requested()) {
      return;
    }
    recordNumber_ = toSingle(static_cast<double>(recordNumber_) + 1.0);
  }
}

// The entry lines are made durable before the changes they name, then the summary after both:
// a log that ends in its summary on the disk names every change on it. Each is tried once; a
// finishing path gone through again after a failed sync goes on to the user file, whose
// written records are made durable all the same.
void CheckerRun::finish() {
  if (log_.isOpen() && !logSyncTried_) {
    logSyncTried_ = true;
    step_ = RunStep::syncLog;
    log_.sync();
  }
  step_ = RunStep::closeUserFile;
  users_.close();
  // The changes are durable now, and the journal may say so.
  if (journal_.isOpen() && !journalEndTried_) {
    journalEndTried_ = true;
    if (writingBack_) {
      journal_.abandon();
    } else {
      step_ = RunStep::endJournal;
      journal_.finish(ahead_.carriedOutCount());
    }
  }
  step_ = RunStep::closeConfig;
  config_.reset();
  if (log_.isOpen()) {
    step_ = RunStep::writeSummary;
    log_.writeSummary(totals_);
    step_ = RunStep::closeLog;
    log_.close();
  }
}

// The run trap stays armed over the finishing path until it has fired once; a failure after
// that goes to the failure report. So this loops at most twice.
void CheckerRun::finishThroughTraps() {
  for (;;) {
    try {
      finish();
      return;
    } catch (const Failure& failure) {
      if (trapFired_) {
        failureReport(failure);
        return;
      }
      fire(Trap::run, failure);
    }
  }
}

void CheckerRun::fire(Trap trap, const Failure& failure) {
  trapFired_ = true;
  fault_ = RunDiagnosis::Fault{step_, failure.kind(), std::string(failure.reason())};
  // The message is cleared onto the screen in the colours the last record left.
  trapMessage_ = trap == Trap::configOpen ? kConfigMissingMessage : kRunFailedMessage;
  TextScreen& screen = status_.screen();
  screen.clear();
  screen.writeText(trapMessage_);
  screen.lineEnd();
  platform_.display.flush(status_.frame());
}

bool CheckerRun::logHeldByAnother() const {
  return fault_ && fault_->step == RunStep::lockLog &&
         fault_->kind == FailureKind::permissionDenied;
}

bool CheckerRun::refusedForSafety() const {
  return logHeldByAnother() || untrusted_.has_value() || files_.clash().has_value();
}

bool CheckerRun::logLeftAfterKeep() const {
  return logKept_ != RunLog::Kept::no && fault_ && fault_->step == RunStep::openLog;
}

RunDiagnosis CheckerRun::diagnosis() const {
  RunDiagnosis diagnosis;
  diagnosis.fault = fault_;
  diagnosis.config = settingsTrace_;
  diagnosis.settings = settings_;
  diagnosis.recordNumber = recordNumber_;
  diagnosis.userFileCreated = users_.created();
  diagnosis.userFileLength = users_.countedLength();
  diagnosis.untrusted = untrusted_;
  diagnosis.clash = files_.clash();
  if (fault_ && (fault_->step == RunStep::mendJournal || fault_->step == RunStep::keepJournal)) {
    diagnosis.mendingJournal = mend_.journal();
    diagnosis.journalUserFile = mend_.journalUserFile();
  }
  return diagnosis;
}

void CheckerRun::failureReport(const Failure& failure) {
  platform_.display.release(status_.frame());

  char location[16];
  std::snprintf(location, sizeof location, "%04X:%04X", static_cast<unsigned>(step_),
                static_cast<unsigned>(failure.kind()) & 0xFFFFu);
  std::string line = "\n";
  line += failure.text();
  line += " in ";
  line += "line ";
  line += "No line number in ";
  line += "module ";
  line += "RATIOMON";
  line += " at address ";
  line += location;
  line += "\n";
  platform_.console.write(line);

  // Closed as they stand: nothing more is attempted on files that have already failed.
  users_.abandon();
  config_.reset();
  journal_.abandon();
  log_.abandon();

  if (platform_.console.interactive()) {
    platform_.console.write("\nHit any key to return to system");
    platform_.console.waitForKey();
    platform_.console.write("\n");
  }
}

}  // namespace ratiomon
