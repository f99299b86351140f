#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/io_faults.h"
#include "support/piped_program.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace ratiomon::testing {

// A built Linux program held right before its k-th fdatasync (tests/preload), until the test
// lets it go on: a test stops or kills it at that very sync. Every wait is for an event: the
// pause's note, or the end of the program. For the Linux programs of this build only, which
// take the preloaded faults (IoFaults::available).
class PausedProgram {
 public:
  // Started in `folder`; a `path` that is not empty is the PATH the program gets.
  PausedProgram(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& folder, int k, const std::string& path = "");
  // Held instead right before its first openat of a path whose last part is `name`, and
  // started as `start` says (as the board's user, say).
  PausedProgram(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& folder, const std::string& name,
                const PipedProgram::Start& start);
  ~PausedProgram();
  PausedProgram(const PausedProgram&) = delete;
  PausedProgram& operator=(const PausedProgram&) = delete;

  // True once it pauses; false when it ended without coming to that call.
  bool paused();

  void kill(int signal) { program_->kill(signal); }
  // Ends its input: a run that walks on reads no key.
  void closeInput() { program_->closeInput(); }
  void go();
  ProgramRun::Result wait() { return program_->wait(); }

 private:
  void start(IoFaults::Plan plan, const std::string& program,
             const std::vector<std::string>& arguments, const std::string& folder,
             const std::string& path, const PipedProgram::Start& start);

  TempDir gate_;
  int note_ = -1;
  int go_ = -1;
  std::optional<PipedProgram> program_;
};

}  // namespace ratiomon::testing
