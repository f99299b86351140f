#include "platform/posix/terminal_events.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <atomic>
#include <csignal>

namespace ratiomon {
namespace {

// One flag of TerminalEvents as the handlers raise it and the program takes it.
struct EventFlag {
  const char* name;
  void (*raise)();
  bool (*take)();
};

// A request raised by a signal handler on the taking thread itself, on a one-shot timer that
// the handler sets again each time: the timer interrupts the taking loop wherever it is, with
// no second thread that a loaded machine would have to schedule for every request. The
// handler raises a request only once a take that began after the last one is over (round
// `last + 2`: round `last + 1` may have begun its take before the handler ran), so that every
// request is on its own and a correct take finds each exactly once.
constexpr long kRequests = 20000;
constexpr suseconds_t kTimerMicroseconds = 20;

EventFlag* raisedFlag = nullptr;
// Written by the loop alone and read by the handler that interrupts it, or the other way round:
// plain increments published with release will do.
std::atomic<long> rounds{0};
std::atomic<long> taken{0};
std::atomic<long> raised{0};
// The handler's alone: SIGALRM is held back while it runs.
long roundOfLastRequest = 0;
long lost = 0;

void increment(std::atomic<long>& count) {
  count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// Every request raised so far must have been taken by now; those that were not are lost.
void countLost() {
  const long found = taken.load(std::memory_order_acquire);
  if (found + lost < raised.load(std::memory_order_relaxed)) {
    lost = raised.load(std::memory_order_relaxed) - found;
  }
}

void armTimer(suseconds_t microseconds) {
  const itimerval once{{0, 0}, {0, microseconds}};
  setitimer(ITIMER_REAL, &once, nullptr);
}

extern "C" void raiseFromHandler(int) {
  const long round = rounds.load(std::memory_order_acquire);
  if (raised.load(std::memory_order_relaxed) < kRequests && round >= roundOfLastRequest + 2) {
    countLost();
    raisedFlag->raise();
    roundOfLastRequest = round;
    increment(raised);
  }
  if (raised.load(std::memory_order_relaxed) < kRequests) {
    armTimer(kTimerMicroseconds);
  }
}

// Sets the handler of SIGALRM for one test and puts the old one back, the timer stopped.
class HandlerOfAlarm {
 public:
  HandlerOfAlarm() {
    struct sigaction action {};
    action.sa_handler = raiseFromHandler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &old_);
  }
  ~HandlerOfAlarm() {
    armTimer(0);
    sigaction(SIGALRM, &old_, nullptr);
  }

 private:
  struct sigaction old_ {};
};

// A take that reads the flag and then clears it in a second step loses the requests that come
// between the two. The taking loop does nothing but take and count, so that the signals land
// inside the take as often as they can.
TEST(TerminalEventsTest, NoRequestRaisedByASignalHandlerWhileTakenIsLost) {
  static EventFlag flags[] = {
      {"repaint", TerminalEvents::requestRepaint, TerminalEvents::takeRepaint},
      {"input", TerminalEvents::inputArrived, TerminalEvents::takeInput},
  };
  for (EventFlag& flag : flags) {
    SCOPED_TRACE(flag.name);
    flag.take();
    raisedFlag = &flag;
    rounds = 0;
    taken = 0;
    raised = 0;
    roundOfLastRequest = 0;
    lost = 0;
    {
      HandlerOfAlarm handler;
      armTimer(kTimerMicroseconds);
      while (raised.load(std::memory_order_relaxed) < kRequests) {
        if (flag.take()) {
          increment(taken);
        }
        increment(rounds);
      }
    }
    // This take began after the last request was raised, and the timer is stopped.
    if (flag.take()) {
      increment(taken);
    }
    countLost();
    EXPECT_EQ(lost, 0) << "of " << kRequests << " requests";
    EXPECT_EQ(taken.load() + lost, kRequests) << "takes that found no request";
  }
}

}  // namespace
}  // namespace ratiomon
