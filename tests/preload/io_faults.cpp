// Preloaded into a built program (LD_PRELOAD) to put it on a file system that misbehaves in
// ways the program's own file doubles cannot reach, since these lie below its files: each
// variable set in the environment turns one behaviour on.
//
//   RATIOMON_FAULTS_CHUNK=n         pread and pwrite move at most n bytes a call
//   RATIOMON_FAULTS_WRITE_NOTHING=1 pwrite takes nothing and says nothing: it returns 0 and
//                                   leaves errno as it was, as a full disk may
//   RATIOMON_FAULTS_SYNC_ERRNO=e    fdatasync does nothing and fails with errno e
//   RATIOMON_FAULTS_SYNC_TRACE=f    every fdatasync appends the path of its file to f, a line each,
//                                   and every fsync "fsync " and the path (a folder's, whose
//                                   names it makes durable)
//   RATIOMON_FAULTS_LOCK_ERRNO=e    fcntl's F_SETLK takes no lock and fails with errno e, as on a
//                                   file system without locks (ENOLCK)
//   RATIOMON_FAULTS_CUT=o:l         right after a pwrite at offset o, the file is cut to l bytes
//   RATIOMON_FAULTS_HOLD_SIGACTION=f
//                                   the first sigaction call on SIGINT waits until the file f
//                                   exists (at most a minute), so a test finds the program
//                                   between the start of main and its handlers for as long as
//                                   it needs
//   RATIOMON_FAULTS_PAUSE=call:n    right before the n-th call of sigaction, sigprocmask,
//                                   tcsetattr or fdatasync, writes one byte to the FIFO
//                                   RATIOMON_FAULTS_PAUSE_NOTE and waits for one from the FIFO
//                                   RATIOMON_FAULTS_PAUSE_GO, taking the signals that come
//                                   meanwhile, so that a test can send one at that very call
//   RATIOMON_FAULTS_PAUSE_OPEN=name right before the first openat of a path whose last part is
//                                   name, pauses as above, so that a test can change what the
//                                   open will meet
//
// Only async-signal-safe calls and no allocation in what runs inside the program's calls.

// The program's calls by their plain names, as a build with 64-bit offsets or times would
// otherwise rename them here.
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

long setting(const char* name, long otherwise) {
  const char* text = std::getenv(name);
  return text == nullptr || *text == '\0' ? otherwise : std::strtol(text, nullptr, 10);
}

std::size_t chunked(std::size_t count) {
  const long chunk = setting("RATIOMON_FAULTS_CHUNK", 0);
  return chunk > 0 && count > static_cast<std::size_t>(chunk) ? static_cast<std::size_t>(chunk)
                                                              : count;
}

void cutAfterWrite(int fd, long long offset) {
  const char* plan = std::getenv("RATIOMON_FAULTS_CUT");
  if (plan == nullptr) {
    return;
  }
  char* rest = nullptr;
  const long long at = std::strtoll(plan, &rest, 10);
  if (rest == nullptr || *rest != ':' || at != offset) {
    return;
  }
  const long long length = std::strtoll(rest + 1, nullptr, 10);
  if (::ftruncate64(fd, static_cast<off64_t>(length)) != 0) {
    std::abort();
  }
}

void trace(int fd, const char* prefix) {
  const char* file = std::getenv("RATIOMON_FAULTS_SYNC_TRACE");
  if (file == nullptr) {
    return;
  }
  const std::size_t prefixLength = std::strlen(prefix);
  char link[64];
  char target[4096];
  std::strcpy(link, "/proc/self/fd/");
  char digits[16];
  int length = 0;
  for (unsigned value = static_cast<unsigned>(fd); length == 0 || value > 0; value /= 10) {
    digits[length++] = static_cast<char>('0' + value % 10);
  }
  std::size_t end = std::strlen(link);
  while (length > 0) {
    link[end++] = digits[--length];
  }
  link[end] = '\0';
  std::memcpy(target, prefix, prefixLength);
  const ssize_t got = ::readlink(link, target + prefixLength, sizeof target - prefixLength - 1);
  if (got <= 0) {
    return;
  }
  const std::size_t traced = prefixLength + static_cast<std::size_t>(got);
  target[traced] = '\n';
  const int out = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (out >= 0) {
    static_cast<void>(::write(out, target, traced + 1));
    ::close(out);
  }
}

// Says the program is at the pause and waits for the test to let it go on. The FIFOs are the
// test's, which holds both ends open, so neither open waits.
void pause() {
  const char* note = std::getenv("RATIOMON_FAULTS_PAUSE_NOTE");
  const char* go = std::getenv("RATIOMON_FAULTS_PAUSE_GO");
  if (note == nullptr || go == nullptr) {
    std::abort();
  }
  const int saved = errno;
  const int noteFd = ::open(note, O_WRONLY | O_CLOEXEC);
  const int goFd = ::open(go, O_RDONLY | O_CLOEXEC);
  if (noteFd < 0 || goFd < 0) {
    std::abort();
  }
  const char byte = 'p';
  while (::write(noteFd, &byte, 1) < 0 && errno == EINTR) {
  }
  char answer;
  while (::read(goFd, &answer, 1) < 0 && errno == EINTR) {
  }
  ::close(noteFd);
  ::close(goFd);
  errno = saved;
}

// Counts the calls of `call` and pauses before the planned one.
void pauseBefore(const char* call, int& count) {
  ++count;
  const char* plan = std::getenv("RATIOMON_FAULTS_PAUSE");
  if (plan == nullptr) {
    return;
  }
  const std::size_t length = std::strlen(call);
  if (std::strncmp(plan, call, length) != 0 || plan[length] != ':' ||
      std::strtol(plan + length + 1, nullptr, 10) != count) {
    return;
  }
  pause();
}

// Pauses before the first open of the planned name.
void pauseBeforeOpen(const char* path) {
  static bool paused = false;
  const char* name = std::getenv("RATIOMON_FAULTS_PAUSE_OPEN");
  if (paused || name == nullptr || *name == '\0') {
    return;
  }
  const char* slash = std::strrchr(path, '/');
  if (std::strcmp(slash == nullptr ? path : slash + 1, name) != 0) {
    return;
  }
  paused = true;
  pause();
}

// openat, or openat64 where a program built with 64-bit offsets calls it, after the pause
// planned for it. The mode comes only with the flags that create a file.
int openatWithPause(const char* name, int folder, const char* path, int flags, va_list arguments) {
  const auto real = next<int (*)(int, const char*, int, ...)>(name);
  const mode_t mode =
      (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
  pauseBeforeOpen(path);
  return real(folder, path, flags, mode);
}

int sigactionCalls = 0;
int sigprocmaskCalls = 0;
int tcsetattrCalls = 0;
int fdatasyncCalls = 0;

}  // namespace

extern "C" {

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = openatWithPause("openat", folder, path, flags, arguments);
  va_end(arguments);
  return fd;
}

int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = openatWithPause("openat64", folder, path, flags, arguments);
  va_end(arguments);
  return fd;
}

int sigprocmask(int how, const sigset_t* set, sigset_t* previous) {
  static const auto real = next<int (*)(int, const sigset_t*, sigset_t*)>("sigprocmask");
  pauseBefore("sigprocmask", sigprocmaskCalls);
  return real(how, set, previous);
}

int tcsetattr(int fd, int when, const struct termios* modes) {
  static const auto real = next<int (*)(int, int, const struct termios*)>("tcsetattr");
  pauseBefore("tcsetattr", tcsetattrCalls);
  return real(fd, when, modes);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  return real(fd, buffer, chunked(count), offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
  static const auto real = next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
  return real(fd, buffer, chunked(count), offset);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (setting("RATIOMON_FAULTS_WRITE_NOTHING", 0) != 0 && count > 0) {
    return 0;
  }
  const ssize_t put = real(fd, buffer, chunked(count), offset);
  if (put >= 0) {
    cutAfterWrite(fd, static_cast<long long>(offset));
  }
  return put;
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  if (setting("RATIOMON_FAULTS_WRITE_NOTHING", 0) != 0 && count > 0) {
    return 0;
  }
  const ssize_t put = real(fd, buffer, chunked(count), offset);
  if (put >= 0) {
    cutAfterWrite(fd, static_cast<long long>(offset));
  }
  return put;
}

// fcntl's third argument is an int or a pointer; it is passed on as the pointer-sized value
// it came as. A program built with 64-bit offsets calls fcntl64, one with 64-bit times too
// __fcntl_time64.
int fcntlWithFaults(const char* name, int fd, int command, va_list arguments) {
  using Fcntl = int (*)(int, int, ...);
  const auto real = next<Fcntl>(name);
  void* argument = va_arg(arguments, void*);
  const long error = setting("RATIOMON_FAULTS_LOCK_ERRNO", 0);
  // A program built with 64-bit offsets asks for F_SETLK64, which is F_SETLK only on 64-bit
  // hosts; this file is built without them.
  if (error != 0 && (command == F_SETLK || command == F_SETLK64)) {
    errno = static_cast<int>(error);
    return -1;
  }
  return real(fd, command, argument);
}

int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  const int result = fcntlWithFaults("fcntl", fd, command, arguments);
  va_end(arguments);
  return result;
}

int fcntl64(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  const int result = fcntlWithFaults("fcntl64", fd, command, arguments);
  va_end(arguments);
  return result;
}

// A 32-bit program built with 64-bit times as well (_TIME_BITS=64) calls this one.
int __fcntl_time64(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  const int result = fcntlWithFaults("__fcntl_time64", fd, command, arguments);
  va_end(arguments);
  return result;
}

int fdatasync(int fd) {
  static const auto real = next<int (*)(int)>("fdatasync");
  pauseBefore("fdatasync", fdatasyncCalls);
  trace(fd, "");
  const long error = setting("RATIOMON_FAULTS_SYNC_ERRNO", 0);
  if (error != 0) {
    errno = static_cast<int>(error);
    return -1;
  }
  return real(fd);
}

int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  trace(fd, "fsync ");
  return real(fd);
}

int sigaction(int number, const struct sigaction* action, struct sigaction* previous) {
  static const auto real =
      next<int (*)(int, const struct sigaction*, struct sigaction*)>("sigaction");
  // The operator session's first call: main has run, its handlers are not yet in.
  static bool held = false;
  if (!held && number == SIGINT) {
    held = true;
    const char* until = std::getenv("RATIOMON_FAULTS_HOLD_SIGACTION");
    // Looked for every millisecond; the limit only keeps a test that never says go from
    // holding the program for ever.
    for (int waited = 0;
         until != nullptr && *until != '\0' && ::access(until, F_OK) != 0 && waited < 60000;
         ++waited) {
      timespec pause{0, 1000000};
      while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
      }
    }
  }
  pauseBefore("sigaction", sigactionCalls);
  return real(number, action, previous);
}

}  // extern "C"
