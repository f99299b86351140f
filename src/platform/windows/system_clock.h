#pragma once

#include "platform/clock.h"

namespace ratiomon {

// The local calendar date (GetLocalTime) and the milliseconds since the system started
// (GetTickCount64, which unlike GetTickCount does not wrap after 49 days).
class SystemClock final : public Clock {
 public:
  CalendarDate today() override;
  std::int64_t milliseconds() override;
};

}  // namespace ratiomon
