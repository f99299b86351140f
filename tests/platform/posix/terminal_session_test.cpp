#include "platform/posix/terminal_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/contracts/stop_flag.h"
#include "platform/posix/terminal_events.h"
#include "support/pseudo_terminal.h"
#include "support/time_allowed.h"

namespace ratiomon {
namespace {

// What the sessions of these tests raise for a stop; only forked children ever raise it.
StopFlag stop;

using testing::PseudoTerminal;
using testing::sameModes;

constexpr std::string_view kReset = "\x1b[0m\x1b[?25h\x1b[?7h";

// Sets TERM for one test and puts the old value back.
class TermVariable {
 public:
  explicit TermVariable(const char* value) {
    if (const char* old = std::getenv("TERM")) {
      old_ = old;
    }
    if (value) {
      ::setenv("TERM", value, 1);
    } else {
      ::unsetenv("TERM");
    }
  }
  ~TermVariable() {
    if (old_) {
      ::setenv("TERM", old_->c_str(), 1);
    } else {
      ::unsetenv("TERM");
    }
  }

 private:
  std::optional<std::string> old_;
};

// Whether the terminal signals its input, and to whom: O_ASYNC on its open file description,
// which the shell shares, and the owner that the signals go to.
struct InputSignals {
  bool async = false;
  f_owner_ex owner{};
  friend bool operator==(const InputSignals& a, const InputSignals& b) {
    return a.async == b.async && a.owner.type == b.owner.type && a.owner.pid == b.owner.pid;
  }
};

InputSignals inputSignalsOf(int fd) {
  InputSignals seen;
  seen.async = (::fcntl(fd, F_GETFL) & O_ASYNC) != 0;
  ::fcntl(fd, F_GETOWN_EX, &seen.owner);
  return seen;
}

bool signalsThisProcess(const InputSignals& signals) {
  return signals.async && signals.owner.type == F_OWNER_PID && signals.owner.pid == ::getpid();
}

void* handlerOf(int signal) {
  struct sigaction action {};
  ::sigaction(signal, nullptr, &action);
  return reinterpret_cast<void*>(action.sa_handler);
}

TEST(TerminalSessionTest, NonCanonicalWhileAliveAndRestoredAfter) {
  PseudoTerminal pty;
  const termios before = pty.modes();
  const InputSignals signalsBefore = inputSignalsOf(pty.terminal());
  {
    TerminalSession session(pty.terminal(), -1, stop);
    EXPECT_TRUE(session.inputSignals());
    EXPECT_TRUE(signalsThisProcess(inputSignalsOf(pty.terminal())));
    EXPECT_TRUE(session.inputIsTerminal());
    const termios alive = pty.modes();
    EXPECT_EQ(alive.c_lflag & ICANON, 0u);
    EXPECT_EQ(alive.c_lflag & ECHO, 0u);
    EXPECT_NE(alive.c_lflag & ISIG, 0u);
    EXPECT_EQ(alive.c_oflag, before.c_oflag);
    EXPECT_EQ(alive.c_cc[VMIN], 0);
    EXPECT_EQ(alive.c_cc[VTIME], 0);
  }
  EXPECT_TRUE(sameModes(pty.modes(), before));
  EXPECT_EQ(inputSignalsOf(pty.terminal()), signalsBefore);
}

// Ctrl-S and Ctrl-Q are keys like any other while the session is alive, and Enter comes as CR:
// as flow control Ctrl-S would freeze the display, and the walk once the terminal's buffer is
// full, and neither would ever reach the keyboard.
TEST(TerminalSessionTest, CtrlSAndCtrlQArriveAsKeysAndFreezeNothing) {
  PseudoTerminal pty;
  TerminalSession session(pty.terminal(), -1, stop);
  const auto typed = [&pty](std::string_view keys) {
    pty.type(keys);
    std::string got;
    while (got.size() < keys.size() && pty.waitForInput()) {
      char bytes[16];
      const ssize_t count = ::read(pty.terminal(), bytes, sizeof bytes);
      if (count <= 0) {
        break;
      }
      got.append(bytes, static_cast<std::size_t>(count));
    }
    return got;
  };
  EXPECT_EQ(typed("\x13"), "\x13");
  // Not left to wait: a terminal whose output a Ctrl-S stopped holds every write.
  const int flags = ::fcntl(pty.terminal(), F_GETFL);
  ::fcntl(pty.terminal(), F_SETFL, flags | O_NONBLOCK);
  EXPECT_EQ(::write(pty.terminal(), "RECORD #:", 9), 9);
  ::fcntl(pty.terminal(), F_SETFL, flags);
  EXPECT_EQ(pty.outputUntil("RECORD #:"), "RECORD #:") << "the display goes on after Ctrl-S";
  EXPECT_EQ(typed("\x11\r"), "\x11\r");
  // Output a Ctrl-S did stop would keep the session's reset waiting for ever.
  ::tcflow(pty.terminal(), TCOON);
}

// What the keyboard relies on: a key typed on the terminal brings the news at once.
TEST(TerminalSessionTest, TypingOnTheTerminalSignalsInput) {
  PseudoTerminal pty;
  TerminalSession session(pty.terminal(), -1, stop);
  ASSERT_TRUE(session.inputSignals());
  EXPECT_TRUE(TerminalEvents::takeInput()) << "a first look, for keys typed before";
  EXPECT_FALSE(TerminalEvents::takeInput());
  pty.type("x");
  ASSERT_TRUE(pty.waitForInput());
  ASSERT_TRUE(PseudoTerminal::waitForInputSignal());
  EXPECT_TRUE(TerminalEvents::takeInput());
  EXPECT_FALSE(TerminalEvents::takeInput());
}

// The open file description is shared: when somebody else already has the terminal signal its
// input, or SIGIO was ignored by whoever started the program, the session leaves it as it is
// and the keyboard asks at every read instead.
TEST(TerminalSessionTest, LeavesInputSignalsAloneThatAreNotItsToTake) {
  for (const bool othersSignals : {true, false}) {
    SCOPED_TRACE(othersSignals ? "O_ASYNC already set" : "SIGIO ignored");
    PseudoTerminal pty;
    const auto previousHandler = std::signal(SIGIO, SIG_IGN);
    if (othersSignals) {
      std::signal(SIGIO, previousHandler);
      f_owner_ex other{F_OWNER_PGRP, ::getpgrp()};
      ::fcntl(pty.terminal(), F_SETOWN_EX, &other);
      ::fcntl(pty.terminal(), F_SETFL, ::fcntl(pty.terminal(), F_GETFL) | O_ASYNC);
    }
    const InputSignals before = inputSignalsOf(pty.terminal());
    {
      TerminalSession session(pty.terminal(), -1, stop);
      EXPECT_FALSE(session.inputSignals());
      EXPECT_EQ(inputSignalsOf(pty.terminal()), before);
    }
    EXPECT_EQ(inputSignalsOf(pty.terminal()), before);
    ::fcntl(pty.terminal(), F_SETFL, ::fcntl(pty.terminal(), F_GETFL) & ~O_ASYNC);
    std::signal(SIGIO, previousHandler);
  }
}

TEST(TerminalSessionTest, TellsWhichEndsAreTerminals) {
  PseudoTerminal pty;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const struct {
    int input, output;
    const char* term;
    bool inputIsTerminal, outputIsTerminal;
  } cases[] = {
      {pty.terminal(), pty.terminal(), "xterm", true, true},
      {pty.terminal(), pty.terminal(), "dumb", true, false},
      {pty.terminal(), pty.terminal(), nullptr, true, true},
      {ends[0], ends[1], "xterm", false, false},
      {ends[0], pty.terminal(), "xterm", false, true},
  };
  for (const auto& c : cases) {
    TermVariable term(c.term);
    TerminalSession session(c.input, c.output, stop);
    EXPECT_EQ(session.inputIsTerminal(), c.inputIsTerminal) << (c.term ? c.term : "unset");
    EXPECT_EQ(session.outputIsTerminal(), c.outputIsTerminal) << (c.term ? c.term : "unset");
  }
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(TerminalSessionTest, EndingResetsTheDisplayModesOfATerminal) {
  TermVariable term("xterm");
  PseudoTerminal pty;
  { TerminalSession session(pty.terminal(), pty.terminal(), stop); }
  EXPECT_EQ(pty.written(), kReset);
}

TEST(TerminalSessionTest, InstallsHandlersWhileAliveAndPutsBackTheOldOnes) {
  const int signals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGTSTP, SIGCONT, SIGWINCH, SIGIO,   SIGPIPE,
                         SIGXFSZ, SIGTTIN, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,   SIGABRT, SIGQUIT};
  std::vector<void*> before;
  for (int signal : signals) {
    before.push_back(handlerOf(signal));
  }
  {
    TerminalSession session(-1, -1, stop);
    for (std::size_t i = 0; i < std::size(signals); ++i) {
      EXPECT_NE(handlerOf(signals[i]), before[i]) << "signal " << signals[i];
    }
    EXPECT_EQ(handlerOf(SIGPIPE), reinterpret_cast<void*>(SIG_IGN));
    EXPECT_EQ(handlerOf(SIGXFSZ), reinterpret_cast<void*>(SIG_IGN));
    EXPECT_EQ(handlerOf(SIGTTIN), reinterpret_cast<void*>(SIG_IGN));
  }
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    EXPECT_EQ(handlerOf(signals[i]), before[i]) << "signal " << signals[i];
  }
}

TEST(TerminalSessionTest, WindowChangeAsksForRepaint) {
  TerminalSession session(-1, -1, stop);
  TerminalEvents::takeRepaint();
  ::raise(SIGWINCH);
  EXPECT_TRUE(TerminalEvents::takeRepaint());
  EXPECT_FALSE(TerminalEvents::takeRepaint());
}

TEST(TerminalSessionTest, InterruptTerminateAndHangupAskTheWalkToStop) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          TerminalSession session(-1, -1, stop);
          ::raise(signal);
          ::_exit(stop.raised() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "signal " << signal;
  }
}

// A starter may hand the program a mask with the stop signals blocked; the session lets them in
// while it lives and gives the starter's mask back after.
TEST(TerminalSessionTest, StopSignalsGetThroughAMaskThatBlocksThem) {
  EXPECT_EXIT(
      {
        sigset_t stops;
        sigemptyset(&stops);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
          sigaddset(&stops, signal);
        }
        ::sigprocmask(SIG_BLOCK, &stops, nullptr);
        bool stopped = false;
        {
          TerminalSession session(-1, -1, stop);
          ::raise(SIGTERM);
          stopped = stop.raised();
        }
        sigset_t after;
        ::sigprocmask(SIG_BLOCK, nullptr, &after);
        ::_exit(stopped && sigismember(&after, SIGINT) == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A call that blocks after the stop was asked for (a write to a terminal that no longer reads,
// a read entered just as the signal came) is cut off by the alarm the stop started.
TEST(TerminalSessionTest, AStopCutsOffACallThatBlocksAfterIt) {
  EXPECT_EXIT(
      {
        int ends[2];
        if (::pipe(ends) != 0) {
          ::_exit(2);
        }
        TerminalSession session(-1, -1, stop);
        ::raise(SIGTERM);
        char byte;
        const ssize_t got = ::read(ends[0], &byte, 1);  // nobody ever writes
        ::_exit(got < 0 && errno == EINTR && stop.raised() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Waits until thread `thread` of this process sleeps in the kernel, as one waiting for room on
// a terminal does (its state in /proc); false if it did not within a generous limit.
bool waitUntilAsleep(pid_t thread) {
  const std::string stat = "/proc/self/task/" + std::to_string(thread) + "/stat";
  const auto giveUp = testing::deadlineAfter(10);
  while (std::chrono::steady_clock::now() < giveUp) {
    std::ifstream file(stat);
    std::string line;
    std::getline(file, line);
    // "pid (name) state ...": the name may hold anything, the state follows its last ')'.
    const std::size_t name = line.rfind(')');
    if (name != std::string::npos && line.compare(name, 3, ") S") == 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Standard output left non-blocking by another program, and full when the run ends: the
// terminal still gets its colours and cursor back once it takes bytes again.
TEST(TerminalSessionTest, TheResetWaitsForAFullTerminal) {
  TermVariable term("xterm");
  PseudoTerminal pty;
  ::fcntl(pty.terminal(), F_SETFL, O_NONBLOCK);
  // The terminal passes bytes on to the other side's buffer a moment after taking them, which
  // makes room again and says so to poll; full means a round of writes took nothing and no
  // room came within a generous wait (or came twice without taking anything).
  const std::string block(4096, 'x');
  for (int idleRounds = 0; idleRounds < 2;) {
    bool took = false;
    for (std::size_t size = block.size(); size > 0; size /= 2) {
      while (::write(pty.terminal(), block.data(), size) > 0) {
        took = true;
      }
    }
    idleRounds = took ? 0 : idleRounds + 1;
    pollfd room{pty.terminal(), POLLOUT, 0};
    if (!took && ::poll(&room, 1, 500) != 1) {
      break;
    }
  }
  // The other side is read once the session's end waits for room: from then on a reset that
  // gave up too soon would be lost.
  const pid_t ending = ::gettid();
  std::atomic<bool> ended = false;
  std::string received;
  std::thread reader([&] {
    ended.wait(false);
    EXPECT_TRUE(waitUntilAsleep(ending)) << "the end of the session never waited";
    received = pty.outputUntil(kReset);
  });
  {
    TerminalSession session(pty.terminal(), pty.terminal(), stop);
    ended = true;
    ended.notify_one();
  }
  reader.join();
  EXPECT_TRUE(received.ends_with(kReset)) << received.substr(received.size() - 40);
}

// A child killed by SIGABRT or SIGQUIT would otherwise leave a core file behind.
void dumpNoCore() {
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
}

TEST(TerminalSessionTest, FatalSignalRestoresTheTerminalFirst) {
  TermVariable term("xterm");
  for (int signal : {SIGABRT, SIGQUIT, SIGFPE}) {
    PseudoTerminal pty;
    const termios before = pty.modes();
    const InputSignals signalsBefore = inputSignalsOf(pty.terminal());
    EXPECT_EXIT(
        {
          dumpNoCore();
          TerminalSession session(pty.terminal(), pty.terminal(), stop);
          ::raise(signal);
          ::_exit(0);
        },
        ::testing::KilledBySignal(signal), "")
        << "signal " << signal;
    EXPECT_TRUE(sameModes(pty.modes(), before)) << "signal " << signal;
    EXPECT_EQ(inputSignalsOf(pty.terminal()), signalsBefore) << "signal " << signal;
    EXPECT_EQ(pty.written(), kReset) << "signal " << signal;
  }
}

TEST(TerminalSessionTest, ExitWithoutUnwindingRestoresTheTerminal) {
  TermVariable term("xterm");
  PseudoTerminal pty;
  const termios before = pty.modes();
  const InputSignals signalsBefore = inputSignalsOf(pty.terminal());
  EXPECT_EXIT(
      {
        // Never destroyed: only the exit handler can put the modes back.
        alignas(TerminalSession) static unsigned char storage[sizeof(TerminalSession)];
        new (storage) TerminalSession(pty.terminal(), pty.terminal(), stop);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(sameModes(pty.modes(), before));
  EXPECT_EQ(inputSignalsOf(pty.terminal()), signalsBefore);
  EXPECT_EQ(pty.written(), kReset);
}

TEST(TerminalSessionTest, SuspendHandsTheTerminalBackAndResumeTakesItAgain) {
  TermVariable term("xterm");
  PseudoTerminal pty;
  const termios before = pty.modes();
  const InputSignals signalsBefore = inputSignalsOf(pty.terminal());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A group of its own, with its parent outside it, so that the stop is not discarded.
    ::setpgid(0, 0);
    bool resumed = false;
    {
      TerminalSession session(pty.terminal(), pty.terminal(), stop);
      TerminalEvents::takeRepaint();
      TerminalEvents::takeInput();
      ::raise(SIGTSTP);
      // Keys typed while stopped went to whoever had the terminal then, or wait unsignalled:
      // a look is due.
      const bool retaken = (pty.modes().c_lflag & ICANON) == 0 &&
                           signalsThisProcess(inputSignalsOf(pty.terminal())) &&
                           TerminalEvents::takeInput();
      resumed = retaken && TerminalEvents::takeRepaint();
    }
    ::_exit(resumed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(sameModes(pty.modes(), before));
  EXPECT_EQ(inputSignalsOf(pty.terminal()), signalsBefore) << "given back while stopped";
  EXPECT_EQ(pty.written(), kReset);
  ::kill(child, SIGCONT);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(sameModes(pty.modes(), before));
  EXPECT_EQ(inputSignalsOf(pty.terminal()), signalsBefore);
}

TEST(TerminalSessionTest, OnlyOneAtATime) {
  TerminalSession first(-1, -1, stop);
  EXPECT_THROW(TerminalSession(-1, -1, stop), std::logic_error);
}

}  // namespace
}  // namespace ratiomon
