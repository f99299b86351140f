/*
 * Gathers the lines for standard error in one string, each ended by a newline, and keeps beside it
 * the flag that can change a good run's status.
 */
#include "run/error_notes.h"

#include "runtime/exit_status.h"

namespace ratiomon {

void ErrorNotes::warn(std::string_view text) {
  cause(text);
  warned_ = true;
}

// An empty list adds no line and leaves the status alone.
void ErrorNotes::warnLines(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 0) {
      warn("warning: " + lines[i]);
    } else {
      cause(lines[i]);
    }
  }
}

void ErrorNotes::cause(std::string_view text) {
  text_ += prefix_;
  line(text);
}

void ErrorNotes::note(std::string_view text) {
  text_ += prefix_;
  text_ += "note: ";
  line(text);
}

void ErrorNotes::line(std::string_view text) {
  text_ += text;
  text_ += '\n';
}

int ErrorNotes::status(int runStatus) const {
  if (runStatus == ExitStatus::kGood && warned_) {
    return ExitStatus::kWarned;
  }
  return runStatus;
}

}  // namespace ratiomon
