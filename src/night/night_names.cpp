/*
 * Builds names and lines from the arguments alone and touches no file: whether a name is taken is
 * for the caller to find out, counting the number up until one is free.
 */
#include "night/night_names.h"

#include <cstdio>

#include "runtime/exit_status.h"

namespace ratiomon {

std::string NightNames::date(const CalendarDate& date) {
  char text[16];
  // With no negative part, the remainders hold the text to 4, 2 and 2 digits, 10 characters in
  // all, which fits the buffer.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year % 10000, date.month % 100,
                date.day % 100);
  return text;
}

std::string NightNames::night(const std::string& date, int status) {
  switch (status) {
    case ExitStatus::kGood:
      return date;
    case ExitStatus::kWarned:
      return date + "-WARNING";
    default:
      return date + "-FAILED";
  }
}

std::string NightNames::unfinished(const std::string& date) {
  return date + "-RATIOUNF";
}

std::string NightNames::numbered(const std::string& name, int number) {
  return number <= 1 ? name : name + "-" + std::to_string(number);
}

std::string NightNames::line(const std::string& name, int status, std::string_view verdict,
                             std::string_view kept) {
  std::string line = name + ": status " + std::to_string(status) + " (";
  line += verdict;
  line += "): ";
  line += kept;
  return line;
}

}  // namespace ratiomon
