#include "support/program_run.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace ratiomon::testing {

namespace {

// This process's environment with the changes made, as "NAME=VALUE" texts.
std::vector<std::string> changedEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    variables.emplace_back(*variable);
  }
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(variables, [&](const std::string& variable) {
      return variable.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (change.find('=') != std::string::npos) {
      variables.push_back(change);
    }
  }
  return variables;
}

}  // namespace

ProgramRun::Result ProgramRun::run() const {
  // Made before the fork: the child only points environ at it.
  std::vector<std::string> variables = changedEnvironment(environment);
  std::vector<char*> envp;
  for (std::string& variable : variables) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);
  TempDir capture;
  const std::string outPath = capture.file("out");
  const std::string errPath = capture.file("err");
  int outputPipe[2] = {-1, -1};
  if ((outputThroughPipe || fileSizeLimit > 0) && terminalColumns == 0 &&
      pipe2(outputPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const bool onTerminal = terminalColumns > 0;
  if (onTerminal) {
    winsize window{static_cast<unsigned short>(terminalRows),
                   static_cast<unsigned short>(terminalColumns), 0, 0};
    if (openpty(&outputPipe[0], &outputPipe[1], nullptr, nullptr, &window) != 0) {
      throw std::runtime_error("openpty failed");
    }
  }
  const bool drained = outputThroughPipe || onTerminal || fileSizeLimit > 0;
  // Created before the fork, so that they exist whatever becomes of the child.
  const int out =
      drained ? outputPipe[1] : createCapture(outputFile.empty() ? outPath : outputFile);
  const int err = createCapture(errPath);
  const pid_t child = fork();
  if (child < 0) {
    throw std::runtime_error("fork failed");
  }
  if (child == 0) {
    // A test may ignore SIGPIPE for itself; ignored signals would stay ignored across exec.
    signal(SIGPIPE, SIG_DFL);
    if (chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    if (onTerminal && (setsid() < 0 || ioctl(outputPipe[1], TIOCSCTTY, 0) != 0)) {
      _exit(126);
    }
    const int in = onTerminal ? outputPipe[1] : open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      _exit(126);
    }
    dup2(in, 0);
    dup2(out, 1);
    dup2(onTerminal && errorsOnTerminal ? outputPipe[1] : err, 2);
    if (!environment.empty()) {
      environ = envp.data();
    }
    if (fileSizeLimit > 0) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        _exit(126);
      }
    }
    if (drained) {
      close(outputPipe[0]);
      close(outputPipe[1]);
    }
    execProgram(program, arguments, unprivileged);
  }
  if (!drained) {
    close(out);
  }
  close(err);
  std::string piped;
  auto drain = [&] {
    char buffer[4096];
    ssize_t got;
    while ((got = read(outputPipe[0], buffer, sizeof buffer)) > 0) {
      piped.append(buffer, static_cast<std::size_t>(got));
    }
  };
  if (drained) {
    close(outputPipe[1]);
    fcntl(outputPipe[0], F_SETFL, O_NONBLOCK);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(secondsAllowed);
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (drained) {
      drain();
    }
    if (done == child) {
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Result result;
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  if (drained) {
    // The program is gone, so what is left in the pipe is all there is.
    drain();
    close(outputPipe[0]);
    result.output = piped;
  } else if (outputFile.empty()) {
    result.output = TempDir::read(outPath);
  }
  result.errors = TempDir::read(errPath);
  return result;
}

int createCapture(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw std::runtime_error("cannot create " + path);
  }
  return fd;
}

void execProgram(const std::string& program, const std::vector<std::string>& arguments,
                 bool unprivileged) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  if (unprivileged) {
    // A "#!" file (a cross build's program under its emulator) is run by its interpreter,
    // which the kernel hands the file as /dev/fd/N: that descriptor must stay open across the
    // exec. A program proper gets no descriptor it did not ask for.
    const int executable = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    char start[2] = {};
    if (pread(executable, start, sizeof start, 0) == 2 && start[0] == '#' && start[1] == '!') {
      fcntl(executable, F_SETFD, 0);
    }
    becomeUnprivileged();
    fexecve(executable, argv.data(), environ);
    _exit(127);
  }
  execv(program.c_str(), argv.data());
  _exit(127);
}

}  // namespace ratiomon::testing
