#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/journal_file.h"
#include "files/leech_settings.h"
#include "files/record_values.h"
#include "files/user_file.h"
#include "report/run_log.h"
#include "report/status_screen.h"
#include "rules/run_totals.h"
#include "run/diagnosis/run_diagnosis.h"
#include "run/distinct_files.h"
#include "run/journal_mend.h"
#include "run/key_poll.h"
#include "run/mend_report.h"
#include "run/run_platform.h"
#include "run/walk_ahead.h"
#include "runtime/failure.h"
#include "runtime/run_step.h"

namespace ratiomon {

// One run, from process start to exit: reads the settings, opens the user file and the log
// (locked against a second run in the folder, a killed run's log kept first) and begins the
// journal, lays the status screen, walks the records until a short read, Escape or a stop
// request, every change named in the journal, durably, before it is made (WalkAhead), and
// always leaves through the one finishing path that closes the files, ends the journal once the
// changes are durable, and writes the summary.
// Every file is opened through one DistinctFiles, so that no file is taken under two names. A
// run by root first makes sure that no other user could have planted a name it takes: the
// start folder and the folders above it before RATIOMON.CFG is opened, RATIOMON.CFG itself
// before it is read, every folder on the way to the user file and the file before it is
// opened; otherwise it is refused there, having changed nothing.
// A stop request that comes before the log is open ends the run there with nothing written or
// shown; after that it ends the walk as Escape does.
// Two traps catch every failure: the first guards only the opening of RATIOMON.CFG, the second
// everything after it. Each shows its own fixed message on a cleared screen; a failure after a
// trap has fired ends the run with the failure report on the console.
class CheckerRun {
 public:
  static constexpr const char* kConfigFileName = "RATIOMON.CFG";

  // The program's own fixed names besides RATIOMON.CFG, none of which the user file may be:
  // the logs, the journals, and the logs of a mend and an undo.
  static std::vector<std::string> ownFileNames();

  explicit CheckerRun(RunPlatform& platform);

  // A run whose files are opened through `files` instead of a DistinctFiles of its own (and
  // platform.files is not used): that of a program that opens files of its own beside the run's,
  // as the nightly does, so that the run's files and the program's are held apart as one set.
  CheckerRun(RunPlatform& platform, DistinctFiles& files);

  // The place a run by root refuses when it has opened RATIOMON.CFG as `config`: the file itself,
  // when another user owns it or users other than root may write it (what others write to a
  // device such as /dev/zero does not reach a reader). Nothing for a run that is not root's.
  static std::optional<UntrustedPlace> untrustedConfig(const FileSystem& files,
                                                       const FileIdentity& config);

  // Does the whole run. Returns ExitStatus::kFailed when a trap fired (the failure report
  // included), otherwise ExitStatus::kGood: a walk to the end of the file, Escape, or a stop.
  // Warnings are the caller's to add (ErrorNotes), and so is ending by a stop's signal.
  int run();

  // After run(): whether a trap fired, and the message it showed (empty when none fired), for
  // a caller that reports the outcome somewhere other than the screen.
  bool trapFired() const { return trapFired_; }
  std::string_view trapMessage() const { return trapMessage_; }

  // After run(): the record that was logged and counted but not written back because the
  // user file no longer reached to its end, if the walk ended at one.
  std::optional<std::int32_t> unwrittenRecord() const { return unwrittenRecord_; }

  // After run(): what became of a log found in place that held the entries of a run that did
  // not finish: added to RunLog::kKeptFileName, or found there already.
  RunLog::Kept logKept() const { return logKept_; }

  // After run(): whether the log found in place is still there as it was, its emptying having
  // failed after it was kept.
  bool logLeftAfterKeep() const;

  // After run(): what the mends of unfinished journals found (the run's own RATIOMON.JNL and
  // an undo's RATIOUND.JNL), each before the walk, in that order; empty when neither needed one.
  const std::vector<MendReport>& mends() const { return mends_; }

  // After run(): whether the log is a regular file that could not be locked because its file
  // system has no locks, so that a second run in the folder was not kept out.
  bool logUnlocked() const { return logUnlocked_; }

  // After run(): whether the run began its journal (JournalFile::kRunFileName), which then
  // names this run's changes, and no other's.
  bool journalBegun() const { return journalBegun_; }

  // After run(): whether the run was refused because another run holds the log's lock; it
  // changed nothing then.
  bool logHeldByAnother() const;

  // After run(): whether the run refused to go on to keep the board's files safe, having
  // changed nothing: another run holds the log, a run by root where another user could have
  // planted a name, or one file under two names. Its cause is for a sysop at a terminal too.
  bool refusedForSafety() const;

  // After run(): what failed and what had been read by then, for naming the cause.
  RunDiagnosis diagnosis() const;

 private:
  enum class Trap { configOpen, run };

  // Over `files`, or a DistinctFiles of its own over platform.files when it is null.
  CheckerRun(RunPlatform& platform, DistinctFiles* files);

  bool start();
  JournalHeader journalHeader();
  // Raises the refusal of a run by root at `place`, if there is one.
  void refuseUntrusted(std::optional<UntrustedPlace> place);
  // Whether a stop came while the log was not yet open; asked before the finishing path only.
  bool stoppedEarly();
  void walk();
  void finish();
  void finishThroughTraps();
  void fire(Trap trap, const Failure& failure);
  void failureReport(const Failure& failure);

  RunPlatform& platform_;
  std::unique_ptr<DistinctFiles> ownFiles_;  // when none was handed in
  DistinctFiles& files_;
  StatusScreen status_;
  UserFile users_;
  RunLog log_;
  JournalFile journal_;
  WalkAhead ahead_;
  JournalMend mend_;
  std::vector<MendReport> mends_;
  KeyPoll keys_;
  std::unique_ptr<InputFile> config_;
  LeechSettings settings_;
  // The record under way: its values as the rules leave them, and the rule that fires.
  WalkAhead::Judgement judged_;
  RunTotals totals_;
  float recordNumber_ = 0;
  bool updated_ = false;
  float keyCode_ = -1;
  Trap armed_ = Trap::configOpen;
  bool trapFired_ = false;
  bool stoppedEarly_ = false;
  bool logSyncTried_ = false;
  bool journalBegun_ = false;
  bool journalEndTried_ = false;
  // A write-back under way when a failure came: the record may be torn, and the journal is
  // left without its end mark, so that the next run mends it.
  bool writingBack_ = false;
  RunLog::Kept logKept_ = RunLog::Kept::no;
  bool logUnlocked_ = false;
  std::optional<std::int32_t> unwrittenRecord_;
  std::string_view trapMessage_;
  RunStep step_ = RunStep::openConfig;
  std::optional<RunDiagnosis::Fault> fault_;
  SettingsTrace settingsTrace_;
  std::optional<UntrustedPlace> untrusted_;
};

}  // namespace ratiomon
