#pragma once

#include <string_view>

#include "runtime/exit_status.h"

namespace ratiomon {

// ratiomon reads no arguments; given any, it does nothing but say so on standard error and
// leave with this status, since a sysop who typed `ratiomon --help` did not ask for a run.
inline constexpr int kRunUsage = ExitStatus::kUsage;

inline constexpr std::string_view kRunUsageLine =
    "usage: ratiomon (no arguments; run it in the folder that holds RATIOMON.CFG)\n";

// Runs the checker on this system, given main's argc: the terminal session, the real files,
// the display and keyboard that fit standard output and input. Returns the exit status
// (ExitStatus): the run's own, kWarned when a good run left a warning on standard error, or
// kRunUsage when arguments were given (then nothing is opened or touched).
//
// Afterwards, on standard error: when a trap fired and standard error is not a terminal (a
// scheduled run's mail), one line naming the cause; and the warnings, on any standard error:
// a record logged but not written back, a status screen that did not fit the terminal. The
// screen, the log and the files are as the run left them.
// Then, in a console window of its own that would close with the process (started from
// Explorer), the final screen is kept until a key is pressed or a minute has passed: the one
// start where a key is awaited without a failure, since the screen would otherwise vanish.
// Last, with the terminal or console given back, a run that a stop ended (a signal, Ctrl-C, a
// closed console window) does not return: the process ends by that stop (endByStop).
int runOnSystem(int argc);

}  // namespace ratiomon
