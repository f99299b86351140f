#pragma once

#include "platform/contracts/clock.h"

namespace ratiomon {

// The system's own clock: the local calendar date and time of day, and a monotonic millisecond
// count for the display's pacing that may tick only every few milliseconds. On POSIX systems
// the date is localtime_r's and the count CLOCK_MONOTONIC_COARSE's (CLOCK_MONOTONIC where there
// is none); on Windows the date is GetLocalTime's and the count GetTickCount64's, which unlike
// GetTickCount does not wrap after 49 days. Each system's file (posix/, windows/) holds the
// definitions.
class SystemClock final : public Clock {
 public:
  CalendarDate today() override;
  std::int64_t milliseconds() override;
};

}  // namespace ratiomon
