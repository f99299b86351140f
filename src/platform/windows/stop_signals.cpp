#include "platform/contracts/stop_signals.h"

#include <windows.h>

#include <mutex>
#include <string>

#include "platform/windows/write_all.h"

namespace ratiomon {

namespace {

// The note a stop writes. The console's control handler runs on a thread of its own, so the
// note is only read and changed under its lock; never destroyed, so that a stop during the
// process's own end finds it too. The handler, once installed, stays: with no note it passes
// the event on to the next handler, the default one at the end, which ends the process. So the
// lock is never held over a call that may wait for the console's own handling of an event.
struct StopNote {
  std::mutex guard;
  std::string text;
  bool installed = false;
};
StopNote& stopNote = *new StopNote;

// Every event that ends a console program by default: the note, then the end a Ctrl-C gives.
BOOL WINAPI onNotedStop(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  const std::lock_guard<std::mutex> lock(stopNote.guard);
  if (stopNote.text.empty()) {
    return FALSE;
  }
  static_cast<void>(writeText(::GetStdHandle(STD_ERROR_HANDLE), stopNote.text));
  ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace

// Ctrl+C and the console's close come to a handler the console session installs; there is no
// signal mask to hold them with.
void holdStopSignals() {}

// A program that Ctrl-C ends by the default handler exits with STATUS_CONTROL_C_EXIT; cmd's
// ERRORLEVEL and Task Scheduler's last result show a stopped run the same way.
void endByStop(const StopFlag& stop) {
  if (stop.raised()) {
    ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  }
}

int stoppedExitStatus(const StopFlag&) {
  return static_cast<int>(STATUS_CONTROL_C_EXIT);
}

// Windows does not say which of its control events it was.
std::string stopCause(const StopFlag&) {
  return "Ctrl-C or a closed window";
}

// A process started with Ctrl-C ignored (a new process group's) is never handed Ctrl-C, so it
// stays ignored.
void noteStopsOnError(std::string_view note) {
  bool install = false;
  {
    const std::lock_guard<std::mutex> lock(stopNote.guard);
    stopNote.text.assign(note);
    install = !note.empty() && !stopNote.installed;
    stopNote.installed = stopNote.installed || install;
  }
  if (install) {
    ::SetConsoleCtrlHandler(onNotedStop, TRUE);
  }
}

}  // namespace ratiomon
