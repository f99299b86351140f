#include "support/piped_program.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace ratiomon::testing {

namespace {

// The interpreter a "#!" file names (a cross build's program under its emulator is started
// through one), or nothing for a program proper.
std::filesystem::path interpreterOf(const std::filesystem::path& program) {
  std::ifstream file(program);
  std::string line;
  if (!std::getline(file, line) || line.rfind("#!", 0) != 0) {
    return {};
  }
  const std::size_t start = line.find_first_not_of(' ', 2);
  const std::size_t end = line.find(' ', start);
  if (start == std::string::npos) {
    return {};
  }
  return line.substr(start, end - start);
}

// The number of read(2) in /proc/PID/syscall of the process. That is this host's numbering,
// also for a program under qemu-user, which makes the program's calls as its own; but a
// 32-bit x86 program on a 64-bit x86 kernel makes them by the 32-bit numbers.
long readCallOf(const std::string& process) {
#if defined(__x86_64__)
  std::ifstream exe(process + "/exe", std::ios::binary);
  char header[5] = {};
  constexpr long kRead32 = 3;
  constexpr char kClass32 = 1;
  if (exe.read(header, sizeof header) && header[4] == kClass32) {
    return kRead32;
  }
#else
  static_cast<void>(process);
#endif
  return SYS_read;
}

// Whether the process is the program by now: no longer what the test forked (`test`, the
// test's own image), which still holds what it inherited, such as the test's end of a FIFO,
// nor the interpreter of a "#!" program that has yet to exec what it runs. What it runs may
// be the program, an emulator or wine's loader: their executable is not the program, and
// none of them opens the program's files before the program does.
bool isProgram(const std::string& process, const std::filesystem::path& program,
               const std::filesystem::path& test) {
  std::error_code ignored;
  const std::filesystem::path exe = std::filesystem::read_symlink(process + "/exe", ignored);
  if (exe == program) {
    return true;
  }
  if (exe.empty() || exe == test) {
    return false;
  }
  const std::filesystem::path interpreter = interpreterOf(program);
  return interpreter.empty() || exe != std::filesystem::weakly_canonical(interpreter, ignored);
}

// In the child, before exec: the descriptors and the state of signals the start asks for.
void arrangeChild(const PipedProgram::Start& start, int input, int output, int errors) {
  if (start.terminal >= 0) {
    if (start.inputFromTerminal) {
      input = start.terminal;
    }
    output = start.terminal;
  }
  if (start.output >= 0) {
    output = start.output;
  }
  dup2(input, 0);
  dup2(output, 1);
  dup2(errors, 2);
  for (int fd : start.closed) {
    close(fd);
  }
  // Ignored signals stay ignored across exec, and so does the mask; the program must set up
  // its own from whatever it is given.
  for (int signal = 1; signal < NSIG; ++signal) {
    std::signal(signal, SIG_DFL);
  }
  for (int signal : start.ignoredSignals) {
    std::signal(signal, SIG_IGN);
  }
  sigset_t mask;
  sigemptyset(&mask);
  for (int signal : start.blockedSignals) {
    sigaddset(&mask, signal);
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  if (start.umask) {
    umask(*start.umask);
  }
  if (start.withoutTerm) {
    unsetenv("TERM");
  }
}

// The session leader between the test and a program started in the background of its
// terminal: ends as the program ends, or with kStoppedStatus once it is stopped.
[[noreturn]] void leadSession(pid_t program) {
  setpgid(program, program);
  int status = 0;
  while (waitpid(program, &status, WUNTRACED) == -1 && errno == EINTR) {
  }
  if (WIFSTOPPED(status)) {
    kill(program, SIGKILL);
    waitpid(program, &status, 0);
    _exit(PipedProgram::kStoppedStatus);
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace

PipedProgram::PipedProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder)
    : PipedProgram(program, arguments, folder, Start{}) {}

PipedProgram::PipedProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder, const Start& start)
    : program_(std::filesystem::weakly_canonical(program)) {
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
    if (chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    if (start.terminal >= 0) {
      setsid();
      ioctl(start.terminal, TIOCSCTTY, 0);
      if (start.background) {
        const pid_t job = fork();
        if (job != 0) {
          close(pipeEnds[0]);
          close(pipeEnds[1]);
          leadSession(job);
        }
        setpgid(0, 0);
      }
    }
    arrangeChild(start, pipeEnds[0], out, err);
    execProgram(program, arguments, start.unprivileged);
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

bool PipedProgram::waitUntilReadingInput(int secondsAllowed) {
  const std::string process = "/proc/" + std::to_string(child_);
  struct stat fed {};
  const std::string input =
      input_ >= 0 && ::fstat(input_, &fed) == 0 ? "pipe:[" + std::to_string(fed.st_ino) + "]" : "";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(secondsAllowed);
  while (running() && std::chrono::steady_clock::now() < deadline) {
    // Each thread's: the number of the system call it is in, then its arguments in
    // hexadecimal; "running" while it is outside any. The read is of standard input, or of the
    // same pipe under another descriptor, as wine's threads read it.
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator(process + "/task", ignored)) {
      std::ifstream state(task.path() / "syscall");
      long number = -1;
      std::string descriptor;
      // Asked each time: the process may not have started the program yet.
      if (!(state >> number >> descriptor) || number != readCallOf(process)) {
        continue;
      }
      const std::string fd = std::to_string(std::stol(descriptor, nullptr, 16));
      if (fd == "0" || (!input.empty() &&
                        std::filesystem::read_symlink(process + "/fd/" + fd, ignored) == input)) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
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

bool PipedProgram::waitUntilOpened(const std::string& path, int secondsAllowed) {
  const std::filesystem::path wanted = std::filesystem::absolute(path);
  const std::string process = "/proc/" + std::to_string(child_);
  std::error_code ignored;
  const std::filesystem::path test = std::filesystem::read_symlink("/proc/self/exe", ignored);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(secondsAllowed);
  while (running() && std::chrono::steady_clock::now() < deadline) {
    if (!isProgram(process, program_, test)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    for (const auto& entry : std::filesystem::directory_iterator(process + "/fd", ignored)) {
      if (std::filesystem::read_symlink(entry.path(), ignored) == wanted) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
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
