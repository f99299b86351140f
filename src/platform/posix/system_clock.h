#pragma once

#include "platform/clock.h"

namespace ratiomon {

// The local calendar date and CLOCK_MONOTONIC.
class SystemClock final : public Clock {
 public:
  CalendarDate today() override;
  std::int64_t milliseconds() override;
};

}  // namespace ratiomon
