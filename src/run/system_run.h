#pragma once

#include <string_view>

namespace ratiomon {

// ratiomon reads no arguments; given any, it does nothing but say so on standard error and
// leave with this status, since a sysop who typed `ratiomon --help` did not ask for a run.
inline constexpr int kRunUsage = 2;

inline constexpr std::string_view kRunUsageLine =
    "usage: ratiomon (no arguments; run it in the folder that holds RATIOMON.CFG)\n";

// Runs the checker on this system, given main's argc: the terminal session, the real files,
// the display and keyboard that fit standard output and input. Returns the exit status: 0 for
// every run, kRunUsage when arguments were given (then nothing is opened or touched).
//
// Afterwards, on standard error: when a trap fired and standard error is not a terminal (a
// scheduled run's mail), one line naming the cause; when the status screen did not fit the
// terminal, one line saying so. The screen, the log and the files are as the run left them.
// Last, in a console window of its own that would close with the process (started from
// Explorer), the final screen is kept until a key is pressed or a minute has passed: the one
// start where a key is awaited without a failure, since the screen would otherwise vanish.
int runOnSystem(int argc);

}  // namespace ratiomon
