#include "platform/contracts/system_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "support/time_allowed.h"

namespace ratiomon {
namespace {

using Steady = std::chrono::steady_clock;

std::int64_t millisecondsBetween(Steady::time_point from, Steady::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// The count moves when the kernel's tick sets the coarse clock, to the precise clock's time then
// less part of a tick, however late a loaded machine (or the host of a virtual one) lets the
// tick come. A read that finds the count moved since the read before it has a value set between
// the two: after the earlier read began and before this one ended, both by the precise clock.
struct Move {
  Steady::time_point from;
  std::int64_t count;
  Steady::time_point to;
};

// A tick of the slowest kernel tick rate (100 Hz), and the rounding down to milliseconds.
constexpr std::int64_t kTickAndRounding = 11;

// Whether the count moved by what the precise clock says passed between two moves.
std::string differenceError(const Move& earlier, const Move& later) {
  const std::int64_t counted = later.count - earlier.count;
  const std::int64_t atLeast = millisecondsBetween(earlier.to, later.from) - kTickAndRounding;
  const std::int64_t atMost = millisecondsBetween(earlier.from, later.to) + kTickAndRounding;
  if (counted >= atLeast && counted <= atMost) {
    return "";
  }
  return "moved by " + std::to_string(counted) + " ms where " + std::to_string(atLeast) + " to " +
         std::to_string(atMost) + " ms passed";
}

// The display paces its frames 33 ms apart by differences of this count, so it must never go
// back, also where one second turns into the next, must move by the milliseconds that pass, and
// in steps finer than a frame. Watched over somewhat more than a second, so that at least one
// second boundary is crossed.
TEST(SystemClockTest, TheMillisecondCountNeverGoesBackAndKeepsPace) {
  SystemClock clock;
  Steady::time_point before = Steady::now();
  std::int64_t count = clock.milliseconds();
  std::optional<Move> first;
  std::optional<Move> previous;
  int backwards = 0;
  int moves = 0;
  std::int64_t smallestStep = std::numeric_limits<std::int64_t>::max();
  std::string stepError;
  const auto giveUp = testing::deadlineAfter(30);
  while (!(first && millisecondsBetween(first->to, previous->from) >= 1100) &&
         Steady::now() < giveUp) {
    // Time is what is under test here: the reads are spread over the span, not raced.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const Steady::time_point start = Steady::now();
    const std::int64_t now = clock.milliseconds();
    const Steady::time_point end = Steady::now();
    backwards += now < count ? 1 : 0;
    if (now > count) {
      const Move move{before, now, end};
      smallestStep = std::min(smallestStep, now - count);
      if (previous && stepError.empty()) {
        stepError = differenceError(*previous, move);
      }
      first = first ? first : move;
      previous = move;
      ++moves;
    }
    before = start;
    count = now;
  }
  ASSERT_GE(moves, 2) << "the count did not move";
  EXPECT_EQ(backwards, 0);
  EXPECT_EQ(stepError, "") << "a step of the count";
  EXPECT_EQ(differenceError(*first, *previous), "") << "over " << moves << " moves";
  EXPECT_LT(smallestStep, 33) << "the count moves a second at a time";
}

}  // namespace
}  // namespace ratiomon
