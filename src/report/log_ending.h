#pragma once

#include <string>
#include <string_view>

namespace ratiomon {

// What a log found in place tells of the run that wrote it, read from its start in pieces:
// whether it holds an entry line and whether it ends in the summary's last line. One that holds
// entries and no summary was left by a run that was killed or lost its power, and its entries
// are all a sysop has to see which users were changed from which levels.
class LogEnding {
 public:
  void take(std::string_view bytes);

  // An entry line and no summary at the end.
  bool unfinished() const;

  // Whether the bytes taken end in a CR LF (and are not empty).
  bool endsLine() const;

 private:
  bool entry_ = false;
  std::string tail_;  // the last bytes taken, enough for the summary's last line
};

}  // namespace ratiomon
