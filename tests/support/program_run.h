#pragma once

#include <string>
#include <vector>

#include "support/built_programs.h"

namespace ratiomon::testing {

// Runs a program to its end in a folder, with standard input from a file (default /dev/null)
// and standard output and error captured, and kills it if it outlives a generous limit so a
// hanging program fails its test instead of the whole suite.
struct ProgramRun {
  std::string program;
  std::vector<std::string> arguments;
  std::string folder;
  std::string input = "/dev/null";
  int secondsAllowed = 60;
  // Standard output on a pipe instead of a file, for a program run under a file-size limit
  // that would otherwise cut its captured output too.
  bool outputThroughPipe = false;
  // Run as a user without root's rights (see unprivileged.h).
  bool unprivileged = false;
  // The most bytes the program may write into any one file (RLIMIT_FSIZE), so that a run that
  // would grow a file without end stops at it; 0 for no limit. Standard output then goes
  // through a pipe.
  unsigned long fileSizeLimit = 0;
  // When set, standard input and output are a fresh pseudo-terminal of this many columns and
  // rows, the program's controlling terminal; what it writes there is the captured output.
  int terminalColumns = 0;
  int terminalRows = 0;
  // With a terminal: standard error on it too, its lines in the captured output, as a sysop at
  // the terminal sees them.
  bool errorsOnTerminal = false;
  // When set, standard output goes to this file (such as /dev/full) and is not captured.
  std::string outputFile{};
  // Changes to the environment the program gets: "NAME=VALUE" sets a variable, a bare "NAME"
  // takes it out.
  std::vector<std::string> environment{};

  struct Result {
    int exitStatus = -1;  // -1 when it did not exit normally
    int signal = 0;       // the signal that ended it, if any
    std::string output;
    std::string errors;
  };

  Result run() const;
};

// Creates (or empties) a file for a child's standard output or error, closed on exec, before
// the fork: it then exists however early the child ends.
int createCapture(const std::string& path);

// In a child after fork: replaces it with the program, or ends it with status 127. When
// `unprivileged`, it first becomes the user of unprivileged.h; the program is opened before,
// so folders on its path that this user may not search do not matter.
[[noreturn]] void execProgram(const std::string& program, const std::vector<std::string>& arguments,
                              bool unprivileged = false);

}  // namespace ratiomon::testing
