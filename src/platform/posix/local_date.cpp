#include "platform/posix/local_date.h"

namespace ratiomon {

// On a 32-bit host without _TIME_BITS=64 the clock ends in January 2038 and the date of a run
// after it would read 12-31-1969.
static_assert(sizeof(std::time_t) >= 8, "the run date needs a time_t of 64 bits");

CalendarDate localDateOf(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  return CalendarDate{local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                      local.tm_hour,    local.tm_min,  local.tm_sec};
}

}  // namespace ratiomon
