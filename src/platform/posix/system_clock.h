#pragma once

#include "platform/clock.h"

namespace ratiomon {

// The local calendar date, and a monotonic clock that ticks every few milliseconds
// (CLOCK_MONOTONIC_COARSE where there is one, CLOCK_MONOTONIC elsewhere).
class SystemClock final : public Clock {
 public:
  CalendarDate today() override;
  std::int64_t milliseconds() override;
};

}  // namespace ratiomon
