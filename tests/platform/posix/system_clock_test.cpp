#include "platform/contracts/system_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace ratiomon {
namespace {

using Steady = std::chrono::steady_clock;

// A read of the count with the precise clock read just before and just after it: however long
// a loaded machine keeps the test from running between two reads, the count must have moved by
// the time that passed between the reads' brackets, and by no more than the time they span.
struct BracketedRead {
  Steady::time_point before;
  std::int64_t count;
  Steady::time_point after;
};

BracketedRead readBracketed(SystemClock& clock) {
  const Steady::time_point before = Steady::now();
  const std::int64_t count = clock.milliseconds();
  return {before, count, Steady::now()};
}

std::int64_t millisecondsBetween(Steady::time_point from, Steady::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// The display paces its frames by differences of this count, so it must never go back, also
// where one second turns into the next, and must count milliseconds as they pass. Watched over
// somewhat more than a second, so that at least one second boundary is crossed. The coarse
// clock is behind the precise one by less than one kernel tick, 10 ms at the slowest tick
// rate, at each end of a difference.
TEST(SystemClockTest, TheMillisecondCountNeverGoesBackAndKeepsPace) {
  constexpr std::int64_t kTickLag = 20;
  SystemClock clock;
  const BracketedRead first = readBracketed(clock);
  BracketedRead last = first;
  int backwards = 0;
  while (millisecondsBetween(first.after, last.before) < 1100) {
    // Time is what is under test here: the reads are spread over the span, not raced.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const BracketedRead now = readBracketed(clock);
    backwards += now.count < last.count ? 1 : 0;
    last = now;
  }
  const std::int64_t inner = millisecondsBetween(first.after, last.before);
  const std::int64_t outer = millisecondsBetween(first.before, last.after);
  EXPECT_EQ(backwards, 0);
  EXPECT_GE(last.count - first.count, inner - kTickLag) << "at least " << inner << " ms passed";
  EXPECT_LE(last.count - first.count, outer + kTickLag) << "at most " << outer << " ms passed";
}

}  // namespace
}  // namespace ratiomon
