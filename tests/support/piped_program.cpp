#include "support/piped_program.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace ratiomon::testing {

PipedProgram::PipedProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder) {
  // A program that has ended must not take the test down with it when the test writes on.
  std::signal(SIGPIPE, SIG_IGN);
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Created here, not in the child: a child killed before it got to them would leave no file
  // for wait() to read.
  const int out = createCapture(capture_.file("out"));
  const int err = createCapture(capture_.file("err"));
  child_ = fork();
  if (child_ < 0) {
    throw std::runtime_error("fork failed");
  }
  if (child_ == 0) {
    // Ignored signals stay ignored across exec; the program must set up its own.
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    if (chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    dup2(pipeEnds[0], 0);
    dup2(out, 1);
    dup2(err, 2);
    execProgram(program, arguments);
  }
  close(out);
  close(err);
  close(pipeEnds[0]);
  input_ = pipeEnds[1];
}

PipedProgram::~PipedProgram() {
  closeInput();
  if (!ended_) {
    ::kill(child_, SIGKILL);
    waitpid(child_, &status_, 0);
  }
}

bool PipedProgram::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(input_, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

bool PipedProgram::running() {
  if (!ended_ && waitpid(child_, &status_, WNOHANG) == child_) {
    ended_ = true;
  }
  return !ended_;
}

void PipedProgram::waitUntilTaken() {
  for (;;) {
    int unread = 0;
    if (ioctl(input_, FIONREAD, &unread) != 0 || unread == 0 || !running()) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void PipedProgram::closeInput() {
  if (input_ >= 0) {
    close(input_);
    input_ = -1;
  }
}

void PipedProgram::kill(int signal) {
  if (running()) {
    ::kill(child_, signal);
  }
}

ProgramRun::Result PipedProgram::wait(int secondsAllowed) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(secondsAllowed);
  while (running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child_, SIGKILL);
      waitpid(child_, &status_, 0);
      ended_ = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  closeInput();
  ProgramRun::Result result;
  if (WIFEXITED(status_)) {
    result.exitStatus = WEXITSTATUS(status_);
  } else if (WIFSIGNALED(status_)) {
    result.signal = WTERMSIG(status_);
  }
  result.output = TempDir::read(capture_.file("out"));
  result.errors = TempDir::read(capture_.file("err"));
  return result;
}

}  // namespace ratiomon::testing
