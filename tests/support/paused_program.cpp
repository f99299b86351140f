/*
 * Starts a program under a fault plan that holds it at one chosen call, with two FIFOs between it
 * and the test. A byte in the note FIFO tells that it pauses, and go() writes one into the other.
 * Both constructors only fill in the plan; start() makes the FIFOs before the program.
 */
#include "support/paused_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/io_faults.h"

namespace ratiomon::testing {

PausedProgram::PausedProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& folder, int k, const std::string& path) {
  IoFaults::Plan plan;
  plan.pauseCall = "fdatasync";
  plan.pauseAt = k;
  start(plan, program, arguments, folder, path, {});
}

PausedProgram::PausedProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& folder, const std::string& name,
                             const PipedProgram::Start& start) {
  IoFaults::Plan plan;
  plan.pauseOpen = name;
  // The parameter hides the method of the same name, hence this->.
  this->start(plan, program, arguments, folder, "", start);
}

void PausedProgram::start(IoFaults::Plan plan, const std::string& program,
                          const std::vector<std::string>& arguments, const std::string& folder,
                          const std::string& path, const PipedProgram::Start& start) {
  const std::string note = gate_.file("note");
  const std::string go = gate_.file("go");
  // The board's user opens them too.
  const mode_t mode = start.unprivileged ? 0666 : 0600;
  // mkfifo's mode is cut by the umask (0666 under 022 gives 0644), so chmod sets it again. 0711
  // lets another user reach the FIFOs by name without listing the folder.
  if (::mkfifo(note.c_str(), mode) != 0 || ::mkfifo(go.c_str(), mode) != 0 ||
      ::chmod(note.c_str(), mode) != 0 || ::chmod(go.c_str(), mode) != 0 ||
      (start.unprivileged && ::chmod(gate_.path().c_str(), 0711) != 0)) {
    ADD_FAILURE() << "mkfifo";
    return;
  }
  // Both ends of both held here, so that neither the program's opens nor these wait.
  note_ = ::open(note.c_str(), O_RDWR | O_CLOEXEC);
  go_ = ::open(go.c_str(), O_RDWR | O_CLOEXEC);
  plan.pauseNote = note;
  plan.pauseGo = go;
  const std::optional<IoFaults> faults(plan);
  const char* given = std::getenv("PATH");
  const std::string saved = given == nullptr ? "" : given;
  if (!path.empty()) {
    ::setenv("PATH", path.c_str(), 1);
  }
  // The program inherits this process's environment, so PATH is changed only around its start.
  program_.emplace(program, arguments, folder, start);
  ::setenv("PATH", saved.c_str(), 1);
}

// Members go after this body: program_ first, which kills a program still running, then the folder
// of the FIFOs.
PausedProgram::~PausedProgram() {
  for (const int fd : {note_, go_}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

bool PausedProgram::paused() {
  for (;;) {
    pollfd note{note_, POLLIN, 0};
    if (::poll(&note, 1, 1) == 1) {
      char byte;
      return ::read(note_, &byte, 1) == 1;
    }
    // This object's own write end keeps the FIFO from ever reporting end of file, so the program's
    // end must be asked for separately.
    if (!program_->running()) {
      return false;
    }
  }
}

void PausedProgram::go() {
  static_cast<void>(::write(go_, "g", 1));
}

}  // namespace ratiomon::testing
