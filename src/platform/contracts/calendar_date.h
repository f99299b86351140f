#pragma once

namespace ratiomon {

// A day of the local calendar.
struct CalendarDate {
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int year = 1970;
};

}  // namespace ratiomon
