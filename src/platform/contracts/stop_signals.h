#pragma once

#include <string>
#include <string_view>

#include "platform/contracts/stop_flag.h"

namespace ratiomon {

// Holds the stop signals (SIGTERM, SIGINT, SIGHUP) back from the first thing in main until the
// operator session has its handlers in and lets them through: a stop that comes in the first
// moments of a run then waits for the handler instead of ending the process by the default
// action, and the run ends with nothing written. Only the mask changes, so a signal the
// starter set to be ignored stays ignored. Nothing to do where stops do not come as signals.
void holdStopSignals();

// After the run's finishing path, once the operator session has given the terminal or console
// back: when a stop was asked for, ends the process by that stop, so that a shell, a loop or a
// scheduler sees a stopped run and not a finished one. On POSIX systems by the signal that
// raised `stop` with its default action (a shell shows 128 + its number); one that came after
// the session had ended, still held back, is taken the same way. On Windows with the status a
// program ended by Ctrl-C has (STATUS_CONTROL_C_EXIT). Returns when no stop was asked for.
void endByStop(const StopFlag& stop);

// For a raised `stop`: the exit status that endByStop(stop) leaves the starter with (128 + the
// signal's number on POSIX systems; STATUS_CONTROL_C_EXIT, -1073741510, on Windows), and what
// stopped it in words ("signal 15"; "Ctrl-C or a closed window").
int stoppedExitStatus(const StopFlag& stop);
std::string stopCause(const StopFlag& stop);

// For a program without an operator session, whose output a stop cuts short (the preview):
// from this call on, a stop (SIGTERM, SIGINT or SIGHUP; on Windows Ctrl-C, Ctrl-Break, the
// console window closed, logoff or shutdown) first writes `note` to standard error, "\n" ending
// a line as on the system (on Windows CR LF, and on a console in its glyphs, as
// SystemPlatform::writeError writes), and then ends the process at once, as the stop's default
// action does (on Windows with STATUS_CONTROL_C_EXIT). A stop held back since holdStopSignals
// is let through; one the starter set to be ignored stays ignored. Called again with an empty
// note, once the output is whole, it puts back what was before: a stop then ends the process
// without a word.
void noteStopsOnError(std::string_view note);

}  // namespace ratiomon
