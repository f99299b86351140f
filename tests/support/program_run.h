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

  struct Result {
    int exitStatus = -1;  // -1 when it did not exit normally
    int signal = 0;       // the signal that ended it, if any
    std::string output;
    std::string errors;
  };

  Result run() const;
};

// In a child after fork: replaces it with the program, or ends it with status 127.
[[noreturn]] void execProgram(const std::string& program,
                              const std::vector<std::string>& arguments);

}  // namespace ratiomon::testing
