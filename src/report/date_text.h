#pragma once

#include <string>

#include "platform/contracts/calendar_date.h"

namespace ratiomon {

// A day as the run log's header writes it, MM-DD-YYYY with leading zeros (07-04-1996), and the
// same day with its time of day, MM-DD-YYYY HH:MM:SS, as the logs of a mend and an undo name a
// journal's night. Each field is cut to its width, so that no calendar makes a longer text.
std::string dateText(const CalendarDate& date);
std::string dateTimeText(const CalendarDate& date);

}  // namespace ratiomon
