#include "platform/contracts/stop_signals.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace ratiomon {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kStops = sizeof kStopSignals / sizeof kStopSignals[0];

// The signal that raised `stop`, or else one that came since the session put the mask of the
// start back and waits, pending; 0 when there is none.
int stoppedSignal(const StopFlag& stop) {
  if (stop.cause() > 0) {
    return stop.cause();
  }
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  for (const int candidate : kStopSignals) {
    if (sigismember(&pending, candidate) == 1) {
      return candidate;
    }
  }
  return 0;
}

sigset_t stopSet() {
  sigset_t stops;
  sigemptyset(&stops);
  for (const int number : kStopSignals) {
    sigaddset(&stops, number);
  }
  return stops;
}

// Ends the process by `number` with its default action: pending while blocked, the signal is
// delivered when it is let through.
void endBy(int number) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  ::sigaction(number, &defaultAction, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::sigprocmask(SIG_BLOCK, &only, nullptr);
  ::raise(number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

// The note a stop writes, and the actions its handler took the place of. Changed only while
// the stop signals are held back, so that a handler never meets it half made; never destroyed,
// so that a stop during the process's own end finds it too.
struct StopNote {
  std::string text;
  bool handled[kStops] = {};
  struct sigaction replaced[kStops] = {};
};
StopNote& stopNote = *new StopNote;

// Async-signal-safe: the note, then the stop's default action.
void onNotedStop(int number) {
  const char* text = stopNote.text.data();
  std::size_t left = stopNote.text.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, left);
    if (written > 0) {
      text += written;
      left -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  endBy(number);
}

}  // namespace

void holdStopSignals() {
  const sigset_t stops = stopSet();
  ::sigprocmask(SIG_BLOCK, &stops, nullptr);
}

void endByStop(const StopFlag& stop) {
  const int number = stoppedSignal(stop);
  if (number != 0) {
    endBy(number);
  }
}

int stoppedExitStatus(const StopFlag& stop) {
  return 128 + stoppedSignal(stop);
}

std::string stopCause(const StopFlag& stop) {
  return "signal " + std::to_string(stoppedSignal(stop));
}

void noteStopsOnError(std::string_view note) {
  const sigset_t stops = stopSet();
  ::sigprocmask(SIG_BLOCK, &stops, nullptr);
  stopNote.text.assign(note);
  for (int at = 0; at < kStops; ++at) {
    const int number = kStopSignals[at];
    if (!note.empty() && !stopNote.handled[at]) {
      ::sigaction(number, nullptr, &stopNote.replaced[at]);
      if (stopNote.replaced[at].sa_handler == SIG_IGN &&
          !(stopNote.replaced[at].sa_flags & SA_SIGINFO)) {
        continue;
      }
      struct sigaction noted {};
      noted.sa_handler = onNotedStop;
      noted.sa_mask = stops;  // one note, however many stops come at once
      ::sigaction(number, &noted, nullptr);
      stopNote.handled[at] = true;
    } else if (note.empty() && stopNote.handled[at]) {
      ::sigaction(number, &stopNote.replaced[at], nullptr);
      stopNote.handled[at] = false;
    }
  }
  ::sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

}  // namespace ratiomon
