#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace ratiomon::testing {

// A program started in a folder with its standard input on a pipe that the test writes, so
// the test can pace it (ratiomon off a terminal takes one byte of input per record, waiting
// for it) or kill it at a point of its choosing. Standard output and error are captured. A
// program still running when the object goes is killed.
class PipedProgram {
 public:
  PipedProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& folder);
  ~PipedProgram();
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  // Writes bytes to the program's input; false when it no longer reads them.
  bool send(std::string_view bytes);

  // Waits until the program has taken every byte sent so far, or has ended. A program that
  // has taken n bytes from ratiomon's keyboard has finished n records.
  void waitUntilTaken();

  // Ends the input: from now on the program reads end of file.
  void closeInput();

  void kill(int signal);

  // Waits for the end (killing it after secondsAllowed) and collects what it wrote.
  ProgramRun::Result wait(int secondsAllowed = 60);

 private:
  bool running();

  TempDir capture_;
  pid_t child_ = -1;
  int input_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

}  // namespace ratiomon::testing
