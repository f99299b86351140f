// What a finished run tells its caller about its traps: whether one fired and which message it
// showed, the same message the screen got, and what failed where, for naming the cause.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "run/checker_run.h"
#include "runtime/exit_status.h"
#include "runtime/trap_messages.h"
#include "support/board_builder.h"
#include "support/run_harness.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::RunHarness;

// Each table row prepares its files in a fresh harness, runs one CheckerRun over them and compares
// the exit status, trap state, message and diagnosis with the values in the row. Most rows start
// from goodSetup, which alone gives a clean run, and then spoil one thing, so the failure has a
// single cause. The message is checked twice, as the run reports it and as rowOne reads it off the
// screen without trailing blanks; a blank row gives an empty string, because npos + 1 wraps to 0.
std::string rowOne(const RunHarness& harness) {
  std::string text = harness.screenRow(1);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

void goodSetup(RunHarness& harness) {
  harness.files.put("RATIOMON.CFG",
                    BoardBuilder::config("USERS.DAT", "NOTE", "10", "10", "20", "50"));
  // The rules must change this user: the 40000 case fails only when a new level is written back to
  // a record.
  harness.files.put("USERS.DAT",
                    BoardBuilder::bytes(BoardBuilder::record({"NIGHT OWL", 30, 15, 0})));
}

TEST(CheckerRunTrapTest, TheRunReportsWhichTrapFired) {
  struct Case {
    const char* what;
    std::function<void(RunHarness&)> setUp;
    bool fired;
    std::string_view message;
    RunStep step;
    FailureKind kind;
    std::string_view reason;
    int taken;  // configuration lines loaded
  };
  const Case cases[] = {
      {"no configuration", [](RunHarness&) {}, true, kConfigMissingMessage, RunStep::openConfig,
       FailureKind::fileNotFound, "", 0},
      {"five lines only",
       [](RunHarness& h) {
         // The sixth value is absent, so reading it meets the end of the file with five lines
         // already taken.
         h.files.put("RATIOMON.CFG", "USERS.DAT\r\nNOTE\r\n10\r\n10\r\n20\r\n");
       },
       true, kRunFailedMessage, RunStep::loadSettings, FailureKind::inputPastEnd, "", 5},
      {"a log that cannot be created",
       [](RunHarness& h) {
         goodSetup(h);
         h.files.refuse("RATIOMON.LOG");
       },
       true, kRunFailedMessage, RunStep::openLog, FailureKind::permissionDenied,
       "Permission denied", 6},
      {"a leech level beyond 16 bits",
       [](RunHarness& h) {
         goodSetup(h);
         // Replaces the configuration from goodSetup, so it has to come second. 40000 is above
         // 32767, the signed 16-bit limit, yet all six lines load; the overflow comes at the
         // write-back.
         h.files.put("RATIOMON.CFG",
                     BoardBuilder::config("USERS.DAT", "NOTE", "10", "40000", "20", "50"));
       },
       true, kRunFailedMessage, RunStep::writeBack, FailureKind::overflow, "", 6},
      // The summary fails twice: the first failure fires the run trap, the second goes to the
      // failure report; the message and the cause stay the trap's.
      {"a full disk under the log",
       [](RunHarness& h) {
         goodSetup(h);
         h.files.fillDisk("RATIOMON.LOG");
       },
       true, kRunFailedMessage, RunStep::closeLog, FailureKind::diskFull, "", 6},
      {"a clean run", goodSetup, false, "", RunStep::openConfig, FailureKind::overflow, "", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunHarness harness;
    c.setUp(harness);
    RunPlatform platform{harness.files,   harness.display, harness.keyboard,
                         harness.console, harness.clock,   harness.stop};
    CheckerRun run(platform);
    EXPECT_EQ(run.trapFired(), false) << "nothing has fired before the run";
    EXPECT_EQ(run.run(), c.fired ? ExitStatus::kFailed : ExitStatus::kGood);
    EXPECT_EQ(run.trapFired(), c.fired);
    EXPECT_EQ(run.trapMessage(), c.message);
    if (c.fired) {
      EXPECT_EQ(rowOne(harness), c.message) << "the screen showed the same message";
    }
    const RunDiagnosis diagnosis = run.diagnosis();
    // An assertion that stops the test, because the checks below dereference the fault; the
    // remaining rows are then not run.
    ASSERT_EQ(diagnosis.fault.has_value(), c.fired);
    // In the clean row the step and kind only fill the table and are not compared.
    if (c.fired) {
      EXPECT_EQ(diagnosis.fault->step, c.step);
      EXPECT_EQ(diagnosis.fault->kind, c.kind);
      EXPECT_EQ(diagnosis.fault->reason, c.reason);
    }
    EXPECT_EQ(diagnosis.config.taken, c.taken);
    // Five lines taken still count as not loaded; it takes all six.
    EXPECT_EQ(diagnosis.settingsLoaded(), c.taken == 6);
  }
}

}  // namespace
}  // namespace ratiomon
