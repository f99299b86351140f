#include "run/preview_run.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix_file_system.h"
#include "platform/system_clock.h"
#include "run/checker_run.h"
#include "run/preview_file_system.h"

namespace ratiomon {

namespace {

// Best effort: a preview whose error output is gone has no one left to tell.
void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Standard output carries the log, so nothing is drawn.
class NoDisplay final : public Display {
 public:
  void update(const ScreenFrame&) override {}
  bool wantsFrame() override { return false; }
  void flush(const ScreenFrame&) override {}
  void release(const ScreenFrame&) override {}
};

// A preview walks the whole file: no key ever stops it.
class NoKeyboard final : public Keyboard {
 public:
  std::string readKey() override { return {}; }
};

class NoStopRequest final : public StopRequest {
 public:
  bool requested() override { return false; }
};

// The failure report goes with the trap message to the error output, never into the log, and
// no key is awaited.
class ErrorConsole final : public Console {
 public:
  explicit ErrorConsole(int fd) : fd_(fd) {}
  bool interactive() override { return false; }
  void write(std::string_view text) override { writeAll(fd_, text); }
  void waitForKey() override {}

 private:
  int fd_;
};

}  // namespace

int runPreview(FileSystem& files, Clock& clock, int logFd, int errorFd) {
  PreviewFileSystem previewFiles(files, logFd);
  NoDisplay display;
  NoKeyboard keyboard;
  ErrorConsole console(errorFd);
  NoStopRequest stop;
  RunPlatform platform{previewFiles, display, keyboard, console, clock, stop};
  CheckerRun run(platform);
  run.run();
  if (!run.trapFired()) {
    return kPreviewDone;
  }
  std::string message(run.trapMessage());
  message += '\n';
  writeAll(errorFd, message);
  return kPreviewTrapFired;
}

int previewOnSystem(int argc) {
  if (argc > 1) {
    writeAll(STDERR_FILENO, kPreviewUsageLine);
    return kPreviewUsage;
  }
  PosixFileSystem files;
  SystemClock clock;
  return runPreview(files, clock, STDOUT_FILENO, STDERR_FILENO);
}

}  // namespace ratiomon
