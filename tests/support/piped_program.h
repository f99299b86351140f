#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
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
  // How the program is started, for tests of what a careless or hostile starter leaves it.
  // The default is the plain start above, with an empty signal mask and default actions.
  struct Start {
    std::vector<int> closed;          // of descriptors 0, 1 and 2
    std::vector<int> blockedSignals;  // in the signal mask it inherits
    std::vector<int> ignoredSignals;
    std::optional<mode_t> umask;
    bool withoutTerm = false;   // TERM taken out of its environment
    bool unprivileged = false;  // run as the board's user of unprivileged.h
    int output = -1;            // a descriptor for standard output instead of the captured file
    // The slave side of a pseudo-terminal, as standard output (and, with inputFromTerminal,
    // standard input) and as the controlling terminal of a new session. The program leads that
    // session itself unless `background`: then the leader is a process in between, which keeps
    // the terminal's foreground, puts the program in a process group of its own and ends with
    // its exit status, or with kStoppedStatus when the program was stopped instead (by SIGTTOU
    // or SIGTTIN, as a job in the background is).
    int terminal = -1;
    bool inputFromTerminal = false;
    bool background = false;
  };
  static constexpr int kStoppedStatus = 124;

  PipedProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& folder);
  PipedProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& folder, const Start& start);
  ~PipedProgram();
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  // Writes bytes to the program's input; false when it no longer reads them.
  bool send(std::string_view bytes);

  // Waits until the program has taken every byte sent so far, or has ended. A program that
  // has taken n bytes from ratiomon's keyboard has finished n records.
  void waitUntilTaken();

  // Waits until the program is inside a read of its standard input, where it waits for a byte
  // the test has not sent: a signal sent now finds it there, and what it did with the bytes
  // before is done. False when it ended first or did not get there within the time allowed.
  // For a program started without `background`.
  bool waitUntilReadingInput(int secondsAllowed = 30);

  // Ends the input: from now on the program reads end of file.
  void closeInput();

  void kill(int signal);

  // The program's process, for a look at its state in /proc.
  pid_t pid() const { return child_; }

  // Waits until the program holds `path` open (it shows among its descriptors), or has ended.
  // False when it has not opened it within the time allowed. For a program started without
  // `background`: the process it looks at is the one started, once it has left the test's image
  // (the program itself, or the wine loader that a wrapper script ends in).
  bool waitUntilOpened(const std::string& path, int secondsAllowed = 30);

  // Waits for the end (killing it after secondsAllowed) and collects what it wrote.
  ProgramRun::Result wait(int secondsAllowed = 60);

  // Whether the program is still running; asked without waiting.
  bool running();

 private:
  std::filesystem::path program_;
  TempDir capture_;
  pid_t child_ = -1;
  int input_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

}  // namespace ratiomon::testing
