/*
 * Takes calendar dates from Windows local time and elapsed milliseconds from the tick count, which
 * setting the system time does not move.
 */
#include "platform/contracts/system_clock.h"

#include <windows.h>

namespace ratiomon {

CalendarDate SystemClock::today() {
  SYSTEMTIME local{};
  ::GetLocalTime(&local);
  return CalendarDate{local.wMonth, local.wDay,    local.wYear,
                      local.wHour,  local.wMinute, local.wSecond};
}

std::int64_t SystemClock::milliseconds() {
  return static_cast<std::int64_t>(::GetTickCount64());
}

}  // namespace ratiomon
