#pragma once

#include "runtime/exit_status.h"

namespace ratiomon {

// ratiomon reads no arguments; given any but --help and --version, it does nothing but say so
// on standard error and leave with this status, since a sysop who typed `ratiomon -x` did not
// ask for a run.
inline constexpr int kRunUsage = ExitStatus::kUsage;

// Runs the checker on this system, given main's arguments: the terminal session, the real files,
// the display and keyboard that fit standard output and input. Returns the exit status
// (ExitStatus): the run's own, kWarned when a good run left a warning on standard error, or
// kRunUsage when arguments were given (then nothing is opened or touched). --help and
// --version (and /? on Windows) print their text on standard output and return 0, nothing
// else done.
//
// Afterwards, on standard error: when a trap fired and standard error is not a terminal (a
// scheduled run's mail), or the run refused to go on (CheckerRun::refusedForSafety), one line
// naming the cause; and the warnings, on any standard error: those a preview gives too
// (CauseText::warnings: settings that defeat the rules, a user file missing, empty or not a
// whole number of records), a record logged but not written back, an unfinished log kept, a
// log that could not be locked, a status screen that did not fit the terminal. The screen, the
// log and the files are as the run left them.
// Then, in a console window of its own that would close with the process (started from
// Explorer), the final screen is kept until a key is pressed or a minute has passed: the one
// start where a key is awaited without a failure, since the screen would otherwise vanish.
// Last, with the terminal or console given back, a run that a stop ended (a signal, Ctrl-C, a
// closed console window) does not return: the process ends by that stop (endByStop).
int runOnSystem(int argc, const char* const argv[]);

}  // namespace ratiomon
