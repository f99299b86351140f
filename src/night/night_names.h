#pragma once

#include <string>
#include <string_view>

#include "platform/contracts/calendar_date.h"

namespace ratiomon {

// How the nightly names what it files in logs/: a night under the date of its log's header,
// "2027-01-03" after a good night, "2027-01-03-WARNING" after a warning and
// "2027-01-03-FAILED" after anything else; a name already taken gets "-2", "-3" and so on, so
// that no night is ever filed over another. The kept logs and journals of unfinished nights go
// beside it as "2027-01-03-RATIOUNF", numbered the same way. Each night is one line of NIGHTS.TXT:
// "NAME: status S (VERDICT): KEPT". Pure.
struct NightNames {
  static std::string date(const CalendarDate& date);

  // The name of a night that ended with `status` (ExitStatus, or a stop's status).
  static std::string night(const std::string& date, int status);

  static std::string unfinished(const std::string& date);

  // The `number`-th name tried for `name`: `name` itself first, then "NAME-2" on.
  static std::string numbered(const std::string& name, int number);

  // The night's line, without its line end; `kept` lists the files, ", " between them.
  static std::string line(const std::string& name, int status, std::string_view verdict,
                          std::string_view kept);
};

}  // namespace ratiomon
