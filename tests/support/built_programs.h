#pragma once

#include <string>

namespace ratiomon::testing {

// The program whose whole runs a test checks: the built ratiomon, or the program named by the
// environment variable RATIOMON_PROGRAM, which the Windows build sets to run ratiomon.exe under
// wine through the same tests.
std::string ratiomonBinary();

// The ratiomon of this build, whatever the program under test is.
std::string builtRatiomon();

// The same for ratiomon-preview (RATIOMON_PREVIEW_PROGRAM).
std::string previewBinary();

// The same for ratiomon-nightly (RATIOMON_NIGHTLY_PROGRAM).
std::string nightlyBinary();

// The same for ratiomon-undo (RATIOMON_UNDO_PROGRAM).
std::string undoBinary();

// A shell command that starts the program under test once `keys` key presses typed ahead on
// its terminal are waiting for it. A terminal holds typed-ahead keys for whoever reads it, so
// on Linux this is the program itself; wine's console takes them in only while a program asks
// for input, so for the Windows program a launcher waits for them in the console first
// (RATIOMON_PROGRAM_AFTER_KEYS, given the count), as a Windows console would already hold them.
std::string programAfterKeys(int keys);

// True when the program under test is the Windows one (RATIOMON_PROGRAM_SYSTEM=windows): its
// text output ends lines with CR LF, and it knows no POSIX signals.
bool programIsWindows();

// The status a shell sees from the program under test once a stop ended it: on Linux, ended
// by `signal`, 128 + its number; the Windows one ends as Ctrl-C ends a program, whatever the
// stop, with STATUS_CONTROL_C_EXIT, as wine hands that on.
int stoppedStatus(int signal);

// What ratiomon.exe shows when it keeps its final screen in a console of its own.
inline constexpr const char* kClosingPrompt = "Press any key to close this window.";

// A path of this system as the program under test names it: under wine, on drive Z: with
// backslashes.
std::string programPath(const std::string& path);

// Text as the program under test writes it: "\n" line ends become CR LF for Windows.
std::string programText(const std::string& text);

// A file of the source tree, by its path from the top.
std::string sourcePath(const std::string& relative);

}  // namespace ratiomon::testing
