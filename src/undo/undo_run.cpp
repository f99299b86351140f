/*
 * Runs one undo in the current folder and turns its outcome into two texts and an exit status.
 * undoOnSystem answers the command line, picks the real or the previewing file system, calls run()
 * once and prints what it gathered. run() goes through the config, the lock, the user file, the
 * mends and the undo in that order. A Failure it catches on the way becomes a line in errors_ and
 * the failed status.
 */
#include "undo/undo_run.h"

#include <memory>
#include <optional>

#include "files/journal_file.h"
#include "files/leech_settings.h"
#include "files/user_file.h"
#include "platform/contracts/stop_session.h"
#include "platform/contracts/stop_signals.h"
#include "platform/contracts/system_platform.h"
#include "report/put_back_log.h"
#include "report/run_log.h"
#include "run/checker_run.h"
#include "run/command_line.h"
#include "run/diagnosis/cause_text.h"
#include "run/error_notes.h"
#include "run/journal_mend.h"
#include "run/preview_file_system.h"
#include "runtime/exit_status.h"
#include "undo/journal_undo.h"
#include "undo/undo_text.h"

namespace ratiomon {

namespace {

constexpr std::string_view kPrefix = "ratiomon-undo: ";

// Uses the failure's general text when it carries no reason, so that a message does not break off
// after its colon.
std::string reasonOf(const Failure& failure) {
  return std::string(failure.reason().empty() ? failure.text() : failure.reason());
}

}  // namespace

// Appends, so that warnings already in errors_ stay ahead of the failure, and hands back the
// status for the caller to return directly.
int UndoRun::fail(const std::string& line) {
  errors_ += std::string(kPrefix) + line + "\n";
  return ExitStatus::kFailed;
}

// The diagnosis is taken by value: the clash goes into a copy, and the caller's own stays usable
// for another wording. An empty result means the failure had some other cause.
std::optional<std::string> UndoRun::clashed(RunDiagnosis diagnosis,
                                            CauseText::Teller teller) const {
  if (!files_.clash()) {
    return std::nullopt;
  }
  diagnosis.clash = files_.clash();
  return CauseText::failure(diagnosis, teller, host_);
}

int UndoRun::run() {
  const CauseText::Teller teller =
      request_.dryRun ? CauseText::Teller::preview : CauseText::Teller::run;
  RunDiagnosis diagnosis;
  // Names the stage in progress for the diagnosis, so it has to move on just before the work it
  // stands for.
  RunStep step = RunStep::openConfig;
  LeechSettings settings;
  try {
    const std::unique_ptr<InputFile> config = files_.openInput(CheckerRun::kConfigFileName);
    step = RunStep::loadSettings;
    settings = loadSettings(*config, &diagnosis.config);
  } catch (const Failure& failure) {
    diagnosis.fault = RunDiagnosis::Fault{step, failure.kind(), std::string(failure.reason())};
    return fail(clashed(diagnosis, teller)
                    .value_or(CauseText::failure(diagnosis, CauseText::Teller::run, host_)));
  }
  diagnosis.settings = settings;

  // The folder's lock, held by the LogFile until the undo is over; a dry run's file system only
  // asks whether another holds it.
  std::unique_ptr<LogFile> lock;
  try {
    lock = files_.openLog(RunLog::kFileName);
  } catch (const Failure& failure) {
    // The clash is asked about first, because its text tells the real cause: one file reached
    // under two names.
    if (const auto refusal = clashed(diagnosis, teller)) {
      return fail(*refusal);
    }
    return fail(std::string(RunLog::kFileName) + " cannot be opened to take the folder's lock: " +
                reasonOf(failure) + "; nothing was changed");
  }
  try {
    // A log that is not a regular file is not locked at all. The value of lock() is dropped; what
    // ends the undo here is a Failure.
    static_cast<void>(!lock->regular() || lock->lock());
  } catch (const Failure& failure) {
    // This kind is taken to mean that another run holds the lock; other kinds are told as trouble
    // with the locking itself.
    if (failure.kind() == FailureKind::permissionDenied) {
      return fail(UndoText::lockHeld(reasonOf(failure)));
    }
    return fail(std::string(RunLog::kFileName) + " cannot be locked: " + reasonOf(failure) +
                "; nothing was changed");
  }

  // Checked under the lock but before the mends, so a missing user file leaves both journals as
  // they are.
  if (!files_.exists(settings.userFilePath)) {
    return fail(UndoText::noUserFile(settings.userFilePath));
  }
  UserFile users(files_);
  ErrorNotes notes(kPrefix);
  bool putBack = false;  // whether the undo had begun to write records back
  try {
    // The user file may be none of the program's own files, as for a run.
    files_.reserve(CheckerRun::ownFileNames());
    // The names above are reserved before this open, because a clash is found when a file is
    // opened.
    users.open(settings.userFilePath);
    // The mend is given step to move it on: run() itself sets neither mendJournal nor keepJournal,
    // yet the last handler tests for both.
    JournalMend mend(files_, clock_, users, settings, step);
    bool mended = false;
    for (const char* journal : {JournalFile::kRunFileName, JournalFile::kUndoFileName}) {
      // An empty result means this journal needed no mend. The second journal is looked at even
      // when the first was mended.
      if (const auto report = mend.mend(journal, false)) {
        notes.warnLines(CauseText::mend(*report, teller));
        mended = true;
      }
    }
    if (request_.mend) {
      users.close();
      if (!mended) {
        output_ += std::string(kPrefix) + UndoText::nothingToMend() + "\n";
      }
      errors_ += notes.text();
      return notes.status(ExitStatus::kGood);
    }

    const std::string journal =
        request_.journal.empty() ? std::string(JournalFile::kRunFileName) : request_.journal;
    JournalUndo undo(files_, clock_, users, settings, stop_);
    UndoReport report;
    try {
      report = undo.undo(journal);
    } catch (const Failure& failure) {
      // Saved now, because undo no longer exists when the outer handler chooses between its
      // messages.
      putBack = undo.wroteAny();
      // Tested ahead of the kinds below, so that a clash is not told as a refused journal.
      if (files_.clash()) {
        throw;
      }
      // JournalUndo refuses a file's contents with illegalFunctionCall. A fileNotFound counts as a
      // refusal just when its reason is kNoJournal, which stands for the journal itself.
      if (failure.kind() == FailureKind::illegalFunctionCall ||
          (failure.kind() == FailureKind::fileNotFound &&
           failure.reason() == JournalUndo::kNoJournal)) {
        errors_ += notes.text();
        return fail(
            UndoText::refused(journal, failure, settings.userFilePath, undo.journalUserFile()));
      }
      throw;
    }
    // Set before close(), so that a failure there is told as one that came after records were
    // written.
    putBack = undo.wroteAny();
    users.close();
    const std::vector<std::string> lines = UndoText::undone(journal, report, request_.dryRun);
    // Without conflicts undone() returns a single line, so front() is the whole outcome. A
    // conflict, a stop or nothing to undo goes through the notes to standard error instead.
    if (report.anything() && report.conflicts == 0 && !report.stopped) {
      output_ += std::string(kPrefix) + lines.front() + "\n";
    } else {
      notes.warnLines(lines);
    }
    errors_ += notes.text();
    return notes.status(ExitStatus::kGood);
  } catch (const Failure& failure) {
    errors_ += notes.text();
    diagnosis.fault = RunDiagnosis::Fault{step, failure.kind(), std::string(failure.reason())};
    if (const auto refusal = clashed(diagnosis, teller)) {
      return fail(*refusal);
    }
    if (step == RunStep::mendJournal || step == RunStep::keepJournal) {
      return fail(CauseText::failure(diagnosis, teller, host_));
    }
    if (!putBack) {
      return fail("the undo stopped before it put any record back: " + reasonOf(failure));
    }
    return fail("the undo stopped: " + reasonOf(failure) +
                "; what it put back so far is named in " + PutBackLog::kUndoFileName +
                ", and running it again finishes it");
  }
}

int undoOnSystem(int argc, const char* const argv[]) {
  SystemPlatform system;
  const HostConventions host = SystemPlatform::conventions();
  const CommandLine commandLine(
      "ratiomon-undo",
      "Started in the folder that holds RATIOMON.CFG, it puts back the security, expire\n"
      "security and note of every record the night in JOURNAL (RATIOMON.JNL when none\n"
      "is given) changed, where the record still holds what that night wrote; a record\n"
      "the board changed since is left alone and named. It writes RATIOUND.LOG.",
      host,
      {.operand = "JOURNAL",
       .option = "--mend",
       .optionWhat = "only mend a journal a cut left unfinished, as the next run would",
       .statuses = "  0    every record the night changed was put back, or held that already;\n"
                   "       with --mend, nothing needed a mend\n"
                   "  3    records left alone as conflicts, nothing to undo, or a mend made;\n"
                   "       with a warning on standard error\n"
                   "  1    the undo failed, or refused the journal, or another run held the\n"
                   "       folder\n",
       .otherOption = "--dry-run",
       .otherOptionWhat = "say what it would do, and change nothing",
       .operandOptional = true});
  CommandLine::Given given;
  // A value means the command line has been dealt with already, as by help or a refusal, and its
  // status ends the program.
  if (const std::optional<int> answered = commandLine.answer(
          commandLine.read(argc, argv, &given),
          [&system](std::string_view text) { return system.writeOutput(text); },
          [&system](std::string_view text) { system.writeError(text); })) {
    return *answered;
  }
  // A journal to undo and a mend alone are two different asks.
  if (given.option && !given.operand.empty()) {
    system.writeError(commandLine.usageLine());
    return ExitStatus::kUsage;
  }
  int status = ExitStatus::kFailed;
  {
    // The session and the preview live in this block, so both are gone before endByStop is called.
    StopSession session(system.stop());
    PreviewFileSystem dryRun(
        system.files(), [&system] { return system.standardOutput(); }, PutBackLog::kUndoFileName);
    FileSystem& files = given.otherOption ? static_cast<FileSystem&>(dryRun) : system.files();
    UndoRun undo(files, system.clock(), system.stop(), host,
                 {given.option, given.otherOption, given.operand});
    status = undo.run();
    const int columns = system.errorColumns();
    // Records may be back in the user file by now, but the status still becomes a failure when the
    // outcome cannot be written.
    if (!undo.output().empty() && !system.writeOutput(CauseText::wrapped(undo.output(), columns))) {
      status = ExitStatus::kFailed;
    }
    if (!undo.errors().empty()) {
      system.writeError(CauseText::wrapped(undo.errors(), columns));
    }
  }
  // Stands after both texts are written, since a stop that was asked for ends the process here.
  endByStop(system.stop());
  return status;
}

}  // namespace ratiomon
