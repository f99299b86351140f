#include "platform/contracts/system_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace ratiomon {
namespace {

// The display paces its frames by differences of this count, so it must never go back, also
// where one second turns into the next, and must count milliseconds as they pass. Watched over
// somewhat more than a second, so that at least one second boundary is crossed; the bounds
// allow the coarse clock its few milliseconds of lag, whatever the machine's speed.
TEST(SystemClockTest, TheMillisecondCountNeverGoesBackAndKeepsPace) {
  using Steady = std::chrono::steady_clock;
  SystemClock clock;
  const Steady::time_point before = Steady::now();
  const std::int64_t first = clock.milliseconds();
  std::int64_t last = first;
  int backwards = 0;
  bool spanOver = false;
  do {
    spanOver = Steady::now() - before >= std::chrono::milliseconds(1100);
    // Time is what is under test here: the reads are spread over the span, not raced.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::int64_t now = clock.milliseconds();
    backwards += now < last ? 1 : 0;
    last = now;
  } while (!spanOver);  // the last read comes after the span was over
  const std::int64_t passed =
      std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - before).count();
  EXPECT_EQ(backwards, 0);
  EXPECT_GE(last - first, 1000) << "over " << passed << " ms";
  EXPECT_LE(last - first, passed + 50) << "over " << passed << " ms";
}

}  // namespace
}  // namespace ratiomon
