#include "platform/posix/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "platform/posix/in_terminal_background.h"
#include "platform/posix/terminal_events.h"

namespace ratiomon {

namespace {

// Reset colours, show the cursor, turn autowrap back on: what the display may have changed.
constexpr char kResetSequence[] = "\x1b[0m\x1b[?25h\x1b[?7h";

// How long handing the terminal back waits for a terminal whose output is full (standard
// output left non-blocking, or a terminal that no longer reads) before it gives up.
constexpr int kRestoreWaitMs = 1000;

#ifdef F_GETOWN_EX
using Owner = f_owner_ex;
#else
using Owner = pid_t;
#endif

// The live session's state. Signal handlers read it, so it is set up before they are
// installed and changed only after they are removed.
struct SessionState {
  int inputFd = -1;
  int outputFd = -1;
  termios saved{};
  termios session{};
  bool modesSaved = false;
  bool outputIsTerminal = false;
  // Input signals: O_ASYNC on the input's open file description, with this process as its
  // owner, while `signalInput` is set. The description is shared with whoever else has the
  // terminal open (the shell), so the flag and the owner found are put back whenever the
  // terminal is handed back.
  volatile std::sig_atomic_t signalInput = 0;
  Owner savedOwner{};
  volatile std::sig_atomic_t live = 0;
  // Whether the terminal is in the session's modes now; only then is there anything to restore.
  volatile std::sig_atomic_t modesTaken = 0;
  sigset_t previousMask{};
  struct sigaction previousAlarm {};
  volatile std::sig_atomic_t alarmArmed = 0;
  // Set while Ctrl-Z hands the terminal back, stops, and takes it again.
  volatile std::sig_atomic_t suspending = 0;
  // What the stop signals raise; set while the session lives.
  StopFlag* stop = nullptr;
};
SessionState state;

struct HandledSignal {
  int number;
  void (*handler)(int);
  unsigned flags;
  struct sigaction previous;
};

// Async-signal-safe from here to the handlers.

bool readOwner(int fd, Owner& owner) {
#ifdef F_GETOWN_EX
  return ::fcntl(fd, F_GETOWN_EX, &owner) == 0;
#else
  owner = ::fcntl(fd, F_GETOWN);
  return true;
#endif
}

void writeOwner(int fd, const Owner& owner) {
#ifdef F_SETOWN_EX
  ::fcntl(fd, F_SETOWN_EX, &owner);
#else
  ::fcntl(fd, F_SETOWN, owner);
#endif
}

Owner thisProcess() {
#ifdef F_SETOWN_EX
  return Owner{F_OWNER_PID, ::getpid()};
#else
  return ::getpid();
#endif
}

// Input makes the terminal send SIGIO to this process from now on. Bytes that came before
// are not signalled, so the keyboard is told to look once.
void signalInput() {
  const int flags = ::fcntl(state.inputFd, F_GETFL);
  if (flags < 0) {
    return;
  }
  writeOwner(state.inputFd, thisProcess());
  ::fcntl(state.inputFd, F_SETFL, flags | O_ASYNC);
  TerminalEvents::inputArrived();
}

void stopSignallingInput() {
  const int flags = ::fcntl(state.inputFd, F_GETFL);
  if (flags >= 0) {
    ::fcntl(state.inputFd, F_SETFL, flags & ~O_ASYNC);
  }
  writeOwner(state.inputFd, state.savedOwner);
}

// Each write waits first, up to the same limit, until the terminal takes output: the terminal
// is handed back with the stop signals held back, when no alarm would cut off a write that
// blocks.
void writeAll(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    pollfd writable{fd, POLLOUT, 0};
    const int ready = ::poll(&writable, 1, kRestoreWaitMs);
    if (ready < 0 && errno == EINTR && !(state.stop != nullptr && state.stop->raised())) {
      continue;
    }
    if (ready <= 0) {
      return;
    }
    const ssize_t written = ::write(fd, text, length);
    if (written > 0) {
      text += written;
      length -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, kRestoreWaitMs) > 0) {
        continue;
      }
      return;
    }
    if (written < 0 && errno == EINTR && !(state.stop != nullptr && state.stop->raised())) {
      continue;
    }
    return;
  }
}

void restoreTerminal() {
  if (state.signalInput) {
    stopSignallingInput();
  }
  if (state.modesTaken) {
    // Also from a job that has been put in the background since, which SIGTTOU would stop:
    // the modes must come back all the same.
    sigset_t ttou;
    sigset_t mask;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &ttou, &mask);
    ::tcsetattr(state.inputFd, TCSANOW, &state.saved);
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    state.modesTaken = 0;
  }
  if (state.outputIsTerminal) {
    writeAll(state.outputFd, kResetSequence, sizeof kResetSequence - 1);
  }
}

// Takes the terminal into the session's modes, unless the job is in the background: there the
// change would stop it with SIGTTOU, and the terminal belongs to the foreground job. The shell
// sends SIGCONT when it brings the job to the foreground, and the modes are taken then.
void takeModes() {
  if (!state.modesSaved || inTerminalBackground(state.inputFd)) {
    return;
  }
  // Marked before the change: a signal whose handler restores the terminal may come while it
  // is made, and must then put the saved modes back.
  state.modesTaken = 1;
  if (::tcsetattr(state.inputFd, TCSANOW, &state.session) != 0) {
    state.modesTaken = 0;
  }
  if (state.signalInput) {
    signalInput();
  }
}

// A stop must end the run promptly even where a call blocks after it was asked for: the last
// screen for a terminal that no longer reads, or a read entered just as the signal came. So the
// first stop also starts an alarm, every second from then on, whose only work is to interrupt
// such a call; the loops that take up interrupted calls give up once a stop was asked for.
void onAlarm(int) {
  ::alarm(1);
}

void onStopSignal(int number) {
  const int savedErrno = errno;
  if (!state.alarmArmed) {
    struct sigaction interrupt {};
    interrupt.sa_handler = onAlarm;
    sigemptyset(&interrupt.sa_mask);
    ::sigaction(SIGALRM, &interrupt, nullptr);
    ::alarm(1);
    state.alarmArmed = 1;
  }
  if (state.stop != nullptr) {
    state.stop->raise(number);
  }
  errno = savedErrno;
}

void onResize(int) {
  TerminalEvents::requestRepaint();
}

void onInput(int) {
  TerminalEvents::inputArrived();
}

void onContinue(int) {
  const int savedErrno = errno;
  // A resume from our own Ctrl-Z leaves the modes to onSuspend, which takes them once its
  // handler is back: taken here, a second Ctrl-Z in between would stop with them taken.
  if (!state.suspending) {
    takeModes();
  }
  TerminalEvents::requestRepaint();
  errno = savedErrno;
}

void onSuspend(int);

// SA_RESETHAND has already put the default action back; raising the signal again ends the
// process with it (at once, or as soon as this handler returns).
void onFatalSignal(int number) {
  restoreTerminal();
  ::raise(number);
}

HandledSignal handledSignals[] = {
    {SIGINT, onStopSignal, 0, {}},  // no SA_RESTART: a waiting read returns so the walk stops
    {SIGTERM, onStopSignal, 0, {}},
    {SIGHUP, onStopSignal, 0, {}},
    {SIGTSTP, onSuspend, SA_RESTART, {}},
    {SIGCONT, onContinue, SA_RESTART, {}},
    {SIGWINCH, onResize, SA_RESTART, {}},
    {SIGIO, onInput, SA_RESTART, {}},
    {SIGPIPE, SIG_IGN, 0, {}},
    {SIGXFSZ, SIG_IGN, 0, {}},
    // A job in the background that reads its terminal gets EIO instead of being stopped:
    // keys typed for the foreground job are none of the walk's business.
    {SIGTTIN, SIG_IGN, 0, {}},
    {SIGSEGV, onFatalSignal, SA_RESETHAND, {}},
    {SIGBUS, onFatalSignal, SA_RESETHAND, {}},
    {SIGFPE, onFatalSignal, SA_RESETHAND, {}},
    {SIGILL, onFatalSignal, SA_RESETHAND, {}},
    {SIGABRT, onFatalSignal, SA_RESETHAND, {}},
    {SIGQUIT, onFatalSignal, SA_RESETHAND, {}},
};

struct sigaction actionFor(const HandledSignal& signal) {
  struct sigaction action {};
  action.sa_handler = signal.handler;
  action.sa_flags = static_cast<int>(signal.flags);
  sigemptyset(&action.sa_mask);
  return action;
}

// Ctrl-Z: hand the terminal back as it was, stop with the default action, and on resuming
// take our handler back, then the modes, so that a second Ctrl-Z never finds them taken
// without the handler that gives them back.
void onSuspend(int number) {
  const int savedErrno = errno;
  state.suspending = 1;
  restoreTerminal();
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  ::sigaction(number, &defaultAction, nullptr);
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, number);
  ::raise(number);  // pending while this handler runs; unblocking delivers it
  ::sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
  for (const HandledSignal& signal : handledSignals) {
    if (signal.number == number) {
      const struct sigaction ours = actionFor(signal);
      ::sigaction(number, &ours, nullptr);
    }
  }
  state.suspending = 0;
  takeModes();
  TerminalEvents::requestRepaint();
  errno = savedErrno;
}

void restoreAtExit() {
  if (state.live) {
    restoreTerminal();
  }
}

termios sessionModes(termios modes) {
  // Keys one by one without echo, and a read never waits. ISIG stays so Ctrl-C, Ctrl-Z and
  // Ctrl-\ still send their signals; output processing stays as it was.
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  // Enter comes as CR, as on the PC; Ctrl-S and Ctrl-Q are keys, not flow control that would
  // freeze the display.
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  return modes;
}

void installHandlers() {
  for (HandledSignal& signal : handledSignals) {
    ::sigaction(signal.number, nullptr, &signal.previous);
    if (signal.previous.sa_handler == SIG_IGN && !(signal.previous.sa_flags & SA_SIGINFO)) {
      continue;  // ignored by whoever started us: keep it so
    }
    const struct sigaction action = actionFor(signal);
    ::sigaction(signal.number, &action, nullptr);
  }
}

// A starter may leave signals blocked (a supervisor's mask is inherited across exec); the
// stop signals, the alarm that follows a stop and the signals the session restores the
// terminal on must get through all the same.
void unblockHandledSignals() {
  sigset_t handled;
  sigemptyset(&handled);
  for (const HandledSignal& signal : handledSignals) {
    sigaddset(&handled, signal.number);
  }
  sigaddset(&handled, SIGALRM);
  ::sigprocmask(SIG_UNBLOCK, &handled, &state.previousMask);
}

// Whether a signal that came while the session was being taken down is dropped rather than
// left to its previous action: input and the stop alarm, whose default action would end a
// run that has finished. A stop, a Ctrl-Z or a Ctrl-\ is left pending, to be taken once the
// terminal is handed back.
bool droppedAtTeardown(int number) {
  return number == SIGIO || number == SIGALRM || number == SIGWINCH || number == SIGCONT;
}

void dropPending(int number) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(number, &ignore, nullptr);  // discards it when pending
}

void restoreHandlers() {
  for (const HandledSignal& signal : handledSignals) {
    if (droppedAtTeardown(signal.number)) {
      dropPending(signal.number);
    }
    ::sigaction(signal.number, &signal.previous, nullptr);
  }
}

void endStopAlarm() {
  if (state.alarmArmed) {
    ::alarm(0);
    dropPending(SIGALRM);
    ::sigaction(SIGALRM, &state.previousAlarm, nullptr);
    state.alarmArmed = 0;
  }
}

// Everything the session handles that can come from outside, held back while it is taken
// down: a handler taken away before the terminal is given back would leave a stop to its
// default action with the terminal still in the session's modes. The faults a program makes
// itself (SIGSEGV and the like) cannot be held back and keep their handlers to the end.
void holdHandledSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (const HandledSignal& signal : handledSignals) {
    if (signal.flags != SA_RESETHAND || signal.number == SIGQUIT) {
      sigaddset(&held, signal.number);
    }
  }
  sigaddset(&held, SIGALRM);
  ::sigprocmask(SIG_BLOCK, &held, nullptr);
}

bool isDumbTerminal() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") == 0;
}

}  // namespace

TerminalSession::TerminalSession(StopFlag& stop)
    : TerminalSession(STDIN_FILENO, STDOUT_FILENO, stop) {}

TerminalSession::TerminalSession(int inputFd, int outputFd, StopFlag& stop) {
  if (state.live) {
    throw std::logic_error("a second TerminalSession in one process");
  }
  inputIsTerminal_ = inputFd >= 0 && ::isatty(inputFd) == 1;
  outputIsTerminal_ = outputFd >= 0 && ::isatty(outputFd) == 1 && !isDumbTerminal();

  state.inputFd = inputFd;
  state.outputFd = outputFd;
  state.modesSaved = inputIsTerminal_ && ::tcgetattr(inputFd, &state.saved) == 0;
  if (state.modesSaved) {
    state.session = sessionModes(state.saved);
  }
  state.outputIsTerminal = outputIsTerminal_;
  state.stop = &stop;

  static bool exitHandlerRegistered = false;
  if (!exitHandlerRegistered) {
    std::atexit(restoreAtExit);
    exitHandlerRegistered = true;
  }
  ::sigaction(SIGALRM, nullptr, &state.previousAlarm);
  state.live = 1;
  installHandlers();
  unblockHandledSignals();
  takeModes();
  inputSignals_ = startSignallingInput();
}

// Only where SIGIO reaches our handler, and not where somebody else already has the terminal
// signal its input: the flag belongs to the open file description that is shared with them.
// Nor from the background, where that description is the foreground job's to use.
bool TerminalSession::startSignallingInput() {
  struct sigaction current {};
  const int flags = ::fcntl(state.inputFd, F_GETFL);
  if (!state.modesTaken || ::sigaction(SIGIO, nullptr, &current) != 0 ||
      current.sa_handler != onInput || flags < 0 || (flags & O_ASYNC) != 0 ||
      !readOwner(state.inputFd, state.savedOwner)) {
    return false;
  }
  state.signalInput = 1;
  signalInput();
  const int armed = ::fcntl(state.inputFd, F_GETFL);
  if (armed >= 0 && (armed & O_ASYNC) != 0) {
    return true;
  }
  state.signalInput = 0;
  stopSignallingInput();
  return false;
}

// Until the terminal is handed back, every signal that would leave it in the session's modes
// is either held back or caught by a handler that restores it: the signals are held first,
// the terminal restored, and only then are the handlers and the mask of the start put back,
// when a stop held meanwhile is taken with the terminal as the shell had it.
TerminalSession::~TerminalSession() {
  holdHandledSignals();
  // Input signals end before their handler goes, since SIGIO's default action ends the
  // process; and the flag is dropped first, so that a resume in between does not sign up again.
  if (state.signalInput) {
    state.signalInput = 0;
    stopSignallingInput();
  }
  restoreTerminal();
  restoreHandlers();
  endStopAlarm();
  ::sigprocmask(SIG_SETMASK, &state.previousMask, nullptr);
  state.live = 0;
  state.modesSaved = false;
  state.outputIsTerminal = false;
  state.stop = nullptr;
}

}  // namespace ratiomon
