#include "run/error_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/exit_status.h"

namespace ratiomon {
namespace {

// What each kind of line does to a run's own status: only a warning turns a good run into a
// warned one (a note never does), and nothing turns a failure into anything else.
TEST(ErrorNotesTest, OnlyAWarningRaisesAGoodRunsStatus) {
  enum class Add { nothing, cause, line, note, warning, causeAndWarning, noteAndWarning };
  struct Case {
    const char* what;
    Add add;
    int runStatus;
    int status;
    std::string text;
  };
  const Case cases[] = {
      {"a good run, nothing said", Add::nothing, ExitStatus::kGood, ExitStatus::kGood, ""},
      {"a good run, a warning", Add::warning, ExitStatus::kGood, ExitStatus::kWarned,
       "prog: the screen was cut\n"},
      {"a good run, a line", Add::line, ExitStatus::kGood, ExitStatus::kGood, "A MESSAGE\n"},
      {"a good run, a note", Add::note, ExitStatus::kGood, ExitStatus::kGood,
       "prog: note: the file has a mark\n"},
      {"a good run, a note and a warning", Add::noteAndWarning, ExitStatus::kGood,
       ExitStatus::kWarned, "prog: note: the file has a mark\nprog: the screen was cut\n"},
      {"a failed run, its cause", Add::cause, ExitStatus::kFailed, ExitStatus::kFailed,
       "prog: the log is full\n"},
      {"a failed run, a warning", Add::warning, ExitStatus::kFailed, ExitStatus::kFailed,
       "prog: the screen was cut\n"},
      {"a failed run, both", Add::causeAndWarning, ExitStatus::kFailed, ExitStatus::kFailed,
       "prog: the log is full\nprog: the screen was cut\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ErrorNotes notes("prog: ");
    if (c.add == Add::cause || c.add == Add::causeAndWarning) {
      notes.cause("the log is full");
    }
    if (c.add == Add::line) {
      notes.line("A MESSAGE");
    }
    if (c.add == Add::note || c.add == Add::noteAndWarning) {
      notes.note("the file has a mark");
    }
    const bool warned =
        c.add == Add::warning || c.add == Add::causeAndWarning || c.add == Add::noteAndWarning;
    if (warned) {
      notes.warn("the screen was cut");
    }
    EXPECT_EQ(notes.status(c.runStatus), c.status);
    EXPECT_EQ(notes.text(), c.text);
    EXPECT_EQ(notes.empty(), c.text.empty());
    EXPECT_EQ(notes.warned(), warned);
  }
}

// The statuses a script reads are fixed numbers: a change would break every script.
TEST(ErrorNotesTest, TheStatusesAreTheDocumentedNumbers) {
  EXPECT_EQ(ExitStatus::kGood, 0);
  EXPECT_EQ(ExitStatus::kFailed, 1);
  EXPECT_EQ(ExitStatus::kUsage, 2);
  EXPECT_EQ(ExitStatus::kWarned, 3);
}

}  // namespace
}  // namespace ratiomon
