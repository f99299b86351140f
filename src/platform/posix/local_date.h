#pragma once

#include <ctime>

#include "platform/contracts/calendar_date.h"

namespace ratiomon {

// The day of the local calendar (the TZ rules in force) that a time of the system clock falls
// on, with its time of day there. Pure apart from reading the time zone, so that the run date past 2038 can be tested on
// every host: it needs a 64-bit time_t, which 32-bit hosts get from _TIME_BITS=64.
CalendarDate localDateOf(std::time_t time);

}  // namespace ratiomon
