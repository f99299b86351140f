// The preview in memory: the same files through a real run and through a preview give the same
// log, and the preview leaves every file as it was.

#include "run/preview_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>

#include "platform/contracts/stop_flag.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/write_all.h"
#include "run/checker_run.h"
#include "runtime/trap_messages.h"
#include "support/board_builder.h"
#include "support/memory_file_system.h"
#include "support/program_run.h"
#include "support/run_harness.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

// Never raised here.
const StopFlag stop;

using testing::BoardBuilder;
using testing::MemoryFileSystem;
using testing::RunHarness;
using testing::TempDir;

using Files = std::map<std::string, std::string>;

// The message constants carry no line end, so it is added here to match what reaches the error
// output.
const std::string kConfigMissing = std::string(kConfigMissingMessage) + "\n";
const std::string kRunFailed = std::string(kRunFailedMessage) + "\n";
const std::string kName = "ratiomon-preview: ";
// Built from kName at start-up. Constants in one file are initialised in the order they stand, so
// kName has to stay above this line.
const std::string kWarning = kName + "warning: ";

// What one call of preview() gave: the status runPreview returned and the two texts it wrote. The
// log is empty when the caller named its own log path, since that path is not read back.
struct Preview {
  int status;
  std::string log;
  std::string errors;
};

// One preview over `base`, its log and errors caught in scratch files; what it learns from the
// system is that it runs in /srv/bbs.
Preview preview(MemoryFileSystem& base, const std::string& logPath = "") {
  // The folder has to last until the return statement has read both files, so it belongs to the
  // whole function.
  TempDir dir;
  const std::string logFile = logPath.empty() ? dir.file("log") : logPath;
  const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int errors = ::open(dir.file("errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The log's heading holds the run date, so a clock that followed the real day would make the log
  // differ from the expected one.
  RunHarness::FixedClock clock;
  // The output functions capture their descriptors by value, and both stay open until runPreview
  // is back. The error function must return void, because ASSERT_TRUE leaves the function it
  // stands in with a plain return.
  const int status = runPreview(
      base, clock, [log] { return outputOnDescriptor(log, stop); },
      [errors](std::string_view text) { ASSERT_TRUE(writeAll(errors, text, stop).complete()); },
      HostConventions::unix(), [](RunDiagnosis& diagnosis) { diagnosis.folder = "/srv/bbs"; });
  ::close(log);
  ::close(errors);
  // Both files are read only after their descriptors are closed. A log path from the caller is
  // skipped because it may be a device: /dev/full, for one, reads as zero bytes without end.
  return {status, logPath.empty() ? TempDir::read(logFile) : "", TempDir::read(dir.file("errors"))};
}

std::string board(std::initializer_list<BoardBuilder::User> users) {
  // The span only points at the list's array, which lives until the caller's full expression ends,
  // so it must not be kept beyond this call.
  return BoardBuilder::board(std::span(users.begin(), users.size()));
}

std::string config(const char* leechLevel = "10") {
  return BoardBuilder::config("USERS.DAT", "UPLOAD TO RAISE YOUR ACCESS", "10", leechLevel, "20",
                              "50");
}

TEST(PreviewRunTest, ThePreviewPrintsTheLogOfARunAndChangesNothing) {
  // With likeRun the preview's log must equal the one a real run leaves on the same files; with
  // none the preview must print no log at all.
  enum class Log { likeRun, none };
  struct Case {
    const char* what;
    Files files;
    int status;
    std::string errors;
    Log log;
  };
  // A user is a name, a security level, downloads and uploads: the 30, 15 and 0 of NIGHT OWL
  // appear in killedLog as OLDSEC: 30, #DL: 15 and #UL: 0. The five records take 5 x 1170 = 5850
  // bytes, so a tail of 585 gives the 6435 bytes, or 5.5 records, of the short-tail case.
  const std::string example = board({{"SYSOP", 255, 500, 90},
                                     {"NIGHT OWL", 30, 15, 0},
                                     {"GREEN FROG", 10, 3, 2},
                                     {"OLD MILLER", 10, 40, 0},
                                     {"LATE BLOOMER", 25, 2, 0}});
  // A heading and one entry line, but no closing rule and no totals: this is what marks the log as
  // that of a run that did not finish. The "older log" case has no entry lines and draws no
  // warning.
  const std::string killedLog =
      "RATIOMON.LOG - KEST LEECH CHECKER LOG FILE - RUN DATE: 07-03-1996\r\n" +
      std::string(65, '-') +
      "\r\n\r\nNIGHT OWL            LEECH OLDSEC: 30  NEWSEC: 10  #DL: 15  #UL: 0 \r\n";
  // The errors are compared as one whole text, so their order counts: the trap's message without
  // the program's name, then the cause, then the warnings. In the 40000 case the level is above
  // 32767, so NIGHT OWL, record 2, is the first that cannot be stored, and both 20 and 50 fall
  // below it and are warned of.
  const Case cases[] = {
      {"the demo board",
       {{"RATIOMON.CFG", TempDir::read(testing::sourcePath("demo/RATIOMON.CFG"))},
        {"USERS.DAT", TempDir::read(testing::sourcePath("demo/USERS.DAT"))}},
       kPreviewDone,
       "",
       Log::likeRun},
      {"the example board",
       {{"RATIOMON.CFG", config()}, {"USERS.DAT", example}},
       kPreviewDone,
       "",
       Log::likeRun},
      {"a board with a short tail, so a fractional count",
       {{"RATIOMON.CFG", config()}, {"USERS.DAT", example + std::string(585, 'T')}},
       kPreviewWarned,
       kWarning + "the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) is 6435 bytes, not a whole "
                  "number of 1170-byte records: its last 585 bytes are counted but never judged\n",
       Log::likeRun},
      {"an empty user file",
       {{"RATIOMON.CFG", config()}, {"USERS.DAT", ""}},
       kPreviewWarned,
       kWarning +
           "the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) is empty, so a run finds no "
           "users\n",
       Log::likeRun},
      {"a leech level a record cannot hold: the first leech is logged, then the trap",
       {{"RATIOMON.CFG", config("40000")}, {"USERS.DAT", example}},
       kPreviewTrapFired,
       kRunFailed + kName +
           "the leech level 40000 (line 4 of RATIOMON.CFG) does not fit a record's 16-bit "
           "security fields (-32768 to 32767); record 2 was the first a rule changed\n" +
           kWarning +
           "the restore level (20) is at or below the leech level (40000), so a leech who "
           "uploads is never restored\n" +
           kWarning +
           "the exempt level (50) is at or below the leech level (40000), so a demoted leech is "
           "exempt and no later run restores it\n",
       Log::likeRun},
      {"no configuration",
       {{"USERS.DAT", example}},
       kPreviewTrapFired,
       kConfigMissing + kName +
           "RATIOMON.CFG cannot be opened: File not found; run it in the folder that holds "
           "RATIOMON.CFG (the current folder was \"/srv/bbs\")\n",
       Log::none},
      {"a configuration with LF line ends",
       {{"RATIOMON.CFG", "USERS.DAT\nNOTE\n10\n10\n20\n50\n"}, {"USERS.DAT", example}},
       kPreviewTrapFired,
       kRunFailed + kName +
           "RATIOMON.CFG has Unix line ends: line 1 ends in a line feed alone, which does not "
           "end a line, so it runs on into the lines after it; end every line with CR LF, for "
           "example with unix2dos RATIOMON.CFG (from the package dos2unix)\n",
       Log::none},
      // A run would keep it in RATIOUNF.LOG before replacing it; the preview says so and
      // keeps nothing.
      {"a killed run's log",
       {{"RATIOMON.CFG", config()}, {"USERS.DAT", example}, {"RATIOMON.LOG", killedLog}},
       kPreviewWarned,
       kWarning +
           "RATIOMON.LOG holds the entry lines of a run that did not finish (it was killed, or "
           "the machine lost power) and no summary; a run would add it to the end of "
           "RATIOUNF.LOG before it replaced it\n",
       Log::likeRun},
      {"a finished run's log, which a run replaces",
       {{"RATIOMON.CFG", config()}, {"USERS.DAT", example}, {"RATIOMON.LOG", "an older log\r\n"}},
       kPreviewDone,
       "",
       Log::likeRun},
      // A run creates it and walks no users, so the preview prints that run's log and warns.
      {"a missing user file, which a run would create",
       {{"RATIOMON.CFG", config()}},
       kPreviewWarned,
       kName +
           "warning: the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) does not exist; a run "
           "would create it empty and find no users\n",
       Log::likeRun},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both sides start afresh for each case and get the same bytes. The real run changes its own
    // copy in run.files, so base still holds the starting files when the preview reads them.
    RunHarness run;
    MemoryFileSystem base;
    for (const auto& [path, bytes] : c.files) {
      run.files.put(path, bytes);
      base.put(path, bytes);
    }
    run.run();

    const Preview result = preview(base);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, c.errors);
    if (c.log == Log::likeRun) {
      // Stops the test here if the run left no log, since there would be nothing to compare with.
      ASSERT_TRUE(run.files.exists("RATIOMON.LOG"));
      EXPECT_EQ(result.log, run.files.get("RATIOMON.LOG"));
    } else {
      EXPECT_EQ(result.log, "");
    }
    // This loop covers the files the case supplied; the checks after it cover names that a run
    // could have added.
    for (const auto& [path, bytes] : c.files) {
      EXPECT_EQ(base.get(path), bytes) << path << " is unchanged";
    }
    // The log may be in the base only if the case put it there, so a preview that created one
    // fails here, and so does one that removed the killed run's log.
    EXPECT_EQ(base.exists("RATIOMON.LOG"), c.files.count("RATIOMON.LOG") == 1);
    EXPECT_FALSE(base.exists("RATIOUNF.LOG")) << "nothing is kept";
    EXPECT_EQ(base.exists("USERS.DAT"), c.files.count("USERS.DAT") == 1) << "nothing is created";
  }
}

// When even the summary cannot be written, the failure report goes to the error output too,
// ahead of the trap's message and its cause, and never into the log.
TEST(PreviewRunTest, AFailureAfterTheTrapIsReportedOnTheErrorOutput) {
  if (::access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/full here";
  }
  MemoryFileSystem base;
  base.put("RATIOMON.CFG", config());
  // NIGHT OWL alone is enough: the record is a leech, so the log has an entry line as well as a
  // summary to lose.
  base.put("USERS.DAT", board({{"NIGHT OWL", 30, 15, 0}}));
  const Preview result = preview(base, "/dev/full");
  EXPECT_EQ(result.status, kPreviewTrapFired);
  const std::string report = "\nDisk full in line No line number in module RATIOMON at address ";
  // Only the fixed start of the report is compared, as the address after it is not known here. The
  // check has to stop the test, because the substr below throws if the text is shorter than the
  // report.
  ASSERT_EQ(result.errors.substr(0, report.size()), report) << result.errors;
  const std::string rest = result.errors.substr(report.size());
  const std::string cause = kName + "RATIOMON.LOG cannot be written: No space left on device\n";
  // The 10 is the address and its line end: four characters, a colon at index 4, four more, and
  // the line feed at index 9. The trap's message and its cause must then fill the rest exactly,
  // with no warning after them.
  EXPECT_EQ(rest.size(), 10 + kRunFailed.size() + cause.size()) << rest;
  EXPECT_EQ(rest.substr(4, 1), ":");
  EXPECT_EQ(rest.substr(9, 1), "\n");
  EXPECT_EQ(rest.substr(10), kRunFailed + cause);
}

}  // namespace
}  // namespace ratiomon
