#include "platform/posix/terminal_events.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace ratiomon {
namespace {

// One flag of TerminalEvents as the handlers raise it and the program takes it.
struct EventFlag {
  const char* name;
  void (*raise)();
  bool (*take)();
};

std::atomic<EventFlag*> raisedFlag{nullptr};
std::atomic<long> handled{0};

extern "C" void raiseFromHandler(int) {
  raisedFlag.load()->raise();
  handled.fetch_add(1);
}

// Sets the handler of SIGUSR1 for one test and puts the old one back.
class HandlerOfUser1 {
 public:
  HandlerOfUser1() {
    struct sigaction action {};
    action.sa_handler = raiseFromHandler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &old_);
  }
  ~HandlerOfUser1() { sigaction(SIGUSR1, &old_, nullptr); }

 private:
  struct sigaction old_ {};
};

// A second thread raises the flag from a signal handler on this thread while this thread takes
// the flag again and again, one request at a time: once the handler has returned, it waits
// until a take that began after that is over. That take, or one before it, must have found
// the request; any other outcome is a request that a take erased. A take that reads the flag
// and then clears it in a second step loses thousands of them on x86-64. The taking loop does
// nothing but take and count, so that the signals land inside the take as often as they can.
TEST(TerminalEventsTest, NoRequestRaisedByASignalHandlerWhileTakenIsLost) {
  static EventFlag flags[] = {
      {"repaint", TerminalEvents::requestRepaint, TerminalEvents::takeRepaint},
      {"input", TerminalEvents::inputArrived, TerminalEvents::takeInput},
  };
  constexpr long kRequests = 20000;
  for (EventFlag& flag : flags) {
    SCOPED_TRACE(flag.name);
    HandlerOfUser1 handler;
    raisedFlag = &flag;
    handled = 0;
    flag.take();
    // Written by this thread alone, so a plain increment published with release will do.
    std::atomic<long> rounds{0};
    std::atomic<long> taken{0};
    std::atomic<bool> done{false};
    long lost = 0;
    const pthread_t taker = pthread_self();
    std::thread raiser([&] {
      for (long request = 1; request <= kRequests; ++request) {
        pthread_kill(taker, SIGUSR1);
        while (handled.load() < request) {
          sched_yield();
        }
        // Round ended + 1 may have begun its take before the handler ran; round ended + 2
        // began after.
        const long ended = rounds.load(std::memory_order_acquire);
        while (rounds.load(std::memory_order_acquire) < ended + 2) {
          sched_yield();
        }
        if (taken.load(std::memory_order_acquire) + lost < request) {
          ++lost;
        }
      }
      done = true;
    });
    while (!done.load(std::memory_order_relaxed)) {
      if (flag.take()) {
        taken.store(taken.load(std::memory_order_relaxed) + 1, std::memory_order_release);
      }
      rounds.store(rounds.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    raiser.join();
    EXPECT_EQ(lost, 0) << "of " << kRequests << " requests";
    EXPECT_EQ(taken.load() + lost, kRequests) << "takes that found no request";
  }
}

}  // namespace
}  // namespace ratiomon
