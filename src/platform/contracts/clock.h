#pragma once

#include <cstdint>

#include "platform/contracts/calendar_date.h"

namespace ratiomon {

// The system date and time of day, and a monotonic millisecond count for pacing the display.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual CalendarDate today() = 0;
  virtual std::int64_t milliseconds() = 0;
};

}  // namespace ratiomon
