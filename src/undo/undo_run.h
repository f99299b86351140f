#pragma once

#include <optional>
#include <string>

#include "platform/contracts/clock.h"
#include "platform/contracts/file_system.h"
#include "platform/contracts/host_conventions.h"
#include "platform/contracts/stop_request.h"
#include "run/diagnosis/cause_text.h"
#include "run/diagnosis/run_diagnosis.h"
#include "run/distinct_files.h"

namespace ratiomon {

// ratiomon-undo: takes a night back, in the folder that holds RATIOMON.CFG, from the shipped
// programs alone.
//
//  1. It reads RATIOMON.CFG as a run does, and acts on the user file it names.
//  2. It takes the lock a run takes on RATIOMON.LOG, and holds it to the end, so that it never
//     meets a run at work in the folder (a run in progress refuses it, and a run started
//     meanwhile is refused). A dry run only asks whether another holds it.
//  3. It mends an unfinished RATIOMON.JNL or RATIOUND.JNL as a run does (JournalMend), each
//     marked mended in its own file.
//  4. With `mend`, that is all. Otherwise it undoes the nights of `journal` (RATIOMON.JNL when
//     empty) with JournalUndo: its log RATIOUND.LOG, its journal RATIOUND.JNL.
//
// Every file is opened through one DistinctFiles, as a run's are: a journal, a log or the lock
// that is another name of the user file, or of one another, is refused when it is opened.
//
// With `dryRun` every file is read as it would be, and nothing is written: the log the undo
// would write goes to `dryRunLog` (standard output), and the rest is told as what it would do.
struct UndoRequest {
  bool mend = false;
  bool dryRun = false;
  std::string journal;
};

class UndoRun {
 public:
  UndoRun(FileSystem& files, Clock& clock, StopRequest& stop, const HostConventions& host,
          UndoRequest request)
      : files_(files), clock_(clock), stop_(stop), host_(host), request_(std::move(request)) {}

  // The whole undo. Returns its status: 0 when every record the nights changed was put back or
  // held its old fields already (or, with `mend`, nothing needed a mend); 3 with conflicts, with
  // nothing to undo, after a mend, or when a stop ended it; 1 when it failed or refused the
  // journal, having changed nothing of that journal's records.
  int run();

  // What it says afterwards, lines ending in "\n", each begun with the program's name: on
  // standard output the outcome of a good undo; on standard error warnings and failures.
  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }

 private:
  int fail(const std::string& line);
  // The refusal of a file opened under a second name, when that is what failed.
  std::optional<std::string> clashed(RunDiagnosis diagnosis, CauseText::Teller teller) const;

  DistinctFiles files_;
  Clock& clock_;
  StopRequest& stop_;
  HostConventions host_;
  UndoRequest request_;
  std::string output_;
  std::string errors_;
};

// The program, given main's arguments: --help, --version (and /? on Windows); a refused command
// line gets the usage line and status 2; otherwise the undo in the current folder, its output
// and errors wrapped to the width of a terminal or console, and a stop (a signal, Ctrl-C) ends
// the undo after the record in progress and then the process by that stop.
int undoOnSystem(int argc, const char* const argv[]);

}  // namespace ratiomon
