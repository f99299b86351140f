#include "platform/contracts/system_clock.h"

#include <ctime>

#include "platform/posix/local_date.h"

namespace ratiomon {

namespace {

// The display asks for the time after every record, to pace its frames 33 ms apart. The
// precise clock costs about 20 ns a read even through the vDSO, a twentieth of a record's
// walk; the coarse one, a few milliseconds fine, a seventh of that.
#ifdef CLOCK_MONOTONIC_COARSE
constexpr clockid_t kPacingClock = CLOCK_MONOTONIC_COARSE;
#else
constexpr clockid_t kPacingClock = CLOCK_MONOTONIC;
#endif

}  // namespace

CalendarDate SystemClock::today() {
  return localDateOf(std::time(nullptr));
}

std::int64_t SystemClock::milliseconds() {
  timespec now{};
  clock_gettime(kPacingClock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace ratiomon
