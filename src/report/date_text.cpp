/*
 * Formats calendar fields through small stack buffers and returns them as strings; the
 * date-and-time form puts its clock text behind the plain date.
 */
#include "report/date_text.h"

#include <cstdio>

namespace ratiomon {

std::string dateText(const CalendarDate& date) {
  char text[16];
  // The remainders keep the low digits: month 7 gives 07, year 12024 gives 2024.
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month % 100, date.day % 100,
                date.year % 10000);
  return text;
}

std::string dateTimeText(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", date.hour % 100, date.minute % 100,
                date.second % 100);
  return dateText(date) + " " + text;
}

}  // namespace ratiomon
