#pragma once

namespace ratiomon {

// A day of the local calendar, and the time of day it was read at: 0:00:00 from a clock that
// tells no time (the run log shows only the day).
struct CalendarDate {
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int year = 1970;
  int hour = 0;  // 0 to 23
  int minute = 0;
  int second = 0;  // 0 to 60, a leap second
};

}  // namespace ratiomon
