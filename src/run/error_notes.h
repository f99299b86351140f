#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ratiomon {

// The lines a program leaves on standard error once its run is over, and what they do to its
// exit status. Every warning of either program goes through warn(), the one place that raises
// the status to ExitStatus::kWarned, so that a warning added anywhere is one a script sees:
// nothing else may write a warning to standard error.
class ErrorNotes {
 public:
  // `prefix` starts every line: the program's name and ": ".
  explicit ErrorNotes(std::string_view prefix) : prefix_(prefix) {}

  // Something the run took as it was but a sysop should look at: a line on standard error, and
  // a good run's status becomes kWarned.
  void warn(std::string_view text);

  // The cause of a failure the run's status already tells: a line, and no change of status.
  void cause(std::string_view text);

  // A warning of several lines (CauseText::mend): the first warns, as warn() does, after
  // "warning: "; each further one is a line of its own that tells a part of it.
  void warnLines(const std::vector<std::string>& lines);

  // Something a preview points out that changes nothing a run does: a line beginning with
  // "note: ", and no change of status.
  void note(std::string_view text);

  // A line as it stands, without the prefix, that changes no status (a trap's message, which a
  // preview repeats where the screen would have shown it).
  void line(std::string_view text);

  bool empty() const { return text_.empty(); }
  bool warned() const { return warned_; }

  // Every line so far, each ending in "\n".
  const std::string& text() const { return text_; }

  // The exit status of a run whose own status (CheckerRun::run) was `runStatus`: a failure
  // stays a failure, and a good run with a warning says so.
  int status(int runStatus) const;

 private:
  std::string prefix_;
  std::string text_;
  bool warned_ = false;
};

}  // namespace ratiomon
