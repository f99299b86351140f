#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/contracts/host_conventions.h"
#include "run/diagnosis/run_diagnosis.h"
#include "run/mend_report.h"

namespace ratiomon {

// The words a sysop reads on standard error, where the screen's two fixed messages say too
// little: the cause of the failure that fired a run's trap, named by the file or the line it
// came from, with the system's reason and what to do about it; the warnings about settings
// and files that a run takes as they are but that look like mistakes, the same for a run and a
// preview; a preview's notes; and the note that the status screen did not fit its window. Each is
// one line, without the line end and without the program's name. Pure: the one place that knows how
// these are phrased. Each takes the conventions of the system the run was on, so that a sysop reads
// that system's words: its null device, its window, its rule for the names of files.
//
// Text from the files (configuration lines, the user file's path) is shown in double quotes
// with every byte outside printable ASCII written as \xNN, so none of it can act on a terminal.
// The one exception is the name that Windows reads in the OEM code page, shown a second time
// with its bytes above 127 as they are, which a console shows as that code page's letters.
class CauseText {
 public:
  // Who is telling: a preview speaks of what a run would do; the nightly tells its own refusals,
  // which come before its run, and is otherwise a run.
  enum class Teller { run, preview, nightly };

  // The cause of diagnosis.fault; empty when no trap fired. A refusal (diagnosis.clash, a run
  // by root at diagnosis.untrusted) is told as such, whatever step it came in.
  static std::string failure(const RunDiagnosis& diagnosis, Teller teller,
                             const HostConventions& host);

  // What a run takes as it is but a sysop most likely did not mean, the one list of both
  // programs, so that a preview warns exactly where a run does, each as `teller` sees it (a run
  // did, a preview's run would): number lines that hold no digit or a thousands separator,
  // levels in an order that defeats the rules, a level no record can hold, a user file that was
  // missing (and is created empty), is empty, or is not a whole number of records. Only what was
  // read is judged.
  static std::vector<std::string> warnings(const RunDiagnosis& diagnosis, Teller teller,
                                           const HostConventions& host);

  // What a preview points out that changes no run and so no status: a UTF-8 byte order mark,
  // which a run skips; where names are read in the OEM code page, a path with bytes above 127,
  // which Notepad never writes in it, with the name of the file it opens.
  static std::vector<std::string> notes(const RunDiagnosis& diagnosis, const HostConventions& host);

  // The record was logged and counted, but the user file no longer reached to its end when it
  // was to be written back, so it was not.
  static std::string unwrittenRecord(std::int32_t recordNumber);

  // The log found in place held a killed run's entries and no summary, and was kept in
  // RATIOUNF.LOG before the run replaced it (a preview: would be); or RATIOUNF.LOG ended in it
  // already (`foundKept`), so it was not added again. `leftInPlace`: the run could not replace
  // it afterwards, and it stands as it was.
  static std::string keptLog(Teller teller, bool foundKept, bool leftInPlace);

  // What the mend of an unfinished journal found and did (a preview: would do): first a line
  // that tells it whole, the one that warns; then a line for each record mended or left alone
  // as a conflict. One line, for a journal that could not be read at all.
  static std::vector<std::string> mend(const MendReport& report, Teller teller);

  // The log could not be locked: its file system has no locks.
  static std::string unlockedLog();

  // A stop ended a preview before it was done, so what it printed is cut short.
  static std::string stoppedPreview();

  // The status screen was shown in a window of this many columns and rows, smaller than it.
  static std::string smallWindow(int columns, int rows, const HostConventions& host);

  // `text`, lines ending in "\n", with every line longer than `columns` - 1 broken at blanks
  // into lines that fit (the last column is left free, where a console would move on to the
  // next row by itself), each continuation indented by two blanks. A word too long for a line
  // stands alone on its own. `columns` of 0 or less leaves the text as it is.
  static std::string wrapped(std::string_view text, int columns);
};

}  // namespace ratiomon
