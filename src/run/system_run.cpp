#include "run/system_run.h"

#include <string>
#include <vector>

#include "platform/contracts/operator_session.h"
#include "platform/contracts/stop_signals.h"
#include "platform/contracts/system_platform.h"
#include "run/checker_run.h"
#include "run/command_line.h"
#include "run/diagnosis/cause_text.h"
#include "run/run_notes.h"

namespace ratiomon {

namespace {

// --help and --version: the text on standard output and nothing else.
int answer(SystemPlatform& system, const std::string& text) {
  return system.writeOutput(text) ? ExitStatus::kGood : ExitStatus::kFailed;
}

// The run and its notes on standard error, in a session that gives the terminal or console
// back when this returns.
int runInSession(SystemPlatform& system) {
  OperatorSession session(system.clock(), system.stop());
  RunPlatform platform{system.files(),    session.display(), session.keyboard(),
                       session.console(), system.clock(),    system.stop()};
  CheckerRun run(platform);
  const int status = run.run();

  // The display has handed the terminal back, so these lines come below the final screen;
  // the session still holds off SIGPIPE and SIGXFSZ, so a standard error that takes nothing
  // costs nothing. On a terminal the trap's message is in front of the sysop; elsewhere nobody
  // sees the screen, and the mail of a scheduled run should say what to mend. Warnings go to
  // every standard error, a terminal's too: the screen shows none of them, and each one makes
  // the status tell a script to look (ErrorNotes).
  const ErrorNotes notes = runNotes(run, SystemPlatform::conventions(), !system.errorIsTerminal(),
                                    session.display().clippedWindow());
  if (!notes.empty()) {
    system.writeError(CauseText::wrapped(notes.text(), system.errorColumns()));
  }
  session.keepFinalScreen();
  return notes.status(status);
}

}  // namespace

int runOnSystem(int argc, const char* const argv[]) {
  SystemPlatform system;
  const CommandLine commandLine(
      "ratiomon",
      "Started in the folder that holds RATIOMON.CFG, it demotes the leeches of the\n"
      "board's user file, raises those who have uploaded since, and writes what it did\n"
      "to RATIOMON.LOG.",
      SystemPlatform::conventions());
  switch (commandLine.read(argc, argv)) {
    case CommandLine::Request::run:
      break;
    case CommandLine::Request::help:
      return answer(system, commandLine.helpText());
    case CommandLine::Request::version:
      return answer(system, commandLine.versionText());
    case CommandLine::Request::refused:
      system.writeError(commandLine.usageLine());
      return kRunUsage;
  }
  const int status = runInSession(system);
  // The terminal is the shell's again. A stop ends the process as it asked, whatever the
  // run's status; one that came after the summary was written changes nothing else.
  endByStop(system.stop());
  return status;
}

}  // namespace ratiomon
