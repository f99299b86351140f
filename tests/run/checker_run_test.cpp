#include "run/checker_run.h"
#include "runtime/exit_status.h"
#include "runtime/trap_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "platform/common/forwarding_file_system.h"
#include "support/board_builder.h"
#include "support/faulty_file_system.h"
#include "support/run_harness.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::RunHarness;

const std::string kConfigMissing(kConfigMissingMessage);
const std::string kRunFailed(kRunFailedMessage);

// Gives a screen row without its trailing blanks. For a row of blanks only, find_last_not_of
// returns npos, and npos + 1 wraps to 0, so the result is the empty string that tests compare with
// "".
std::string rowText(const RunHarness& harness, int row) {
  std::string text = harness.screenRow(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Stores a configuration and a board, leaving only the download minimum and the leech level to
// vary between tests. The files must be in place before harness.run(), and a test that needs the
// original bytes has to keep its own copy, since the run rewrites USERS.DAT.
void setUp(RunHarness& harness, std::string board, std::string minDownloads = "10",
           std::string leechLevel = "10") {
  harness.files.put("RATIOMON.CFG", BoardBuilder::config("USERS.DAT", "UPLOAD TO RAISE YOUR ACCESS",
                                                         minDownloads, leechLevel, "20", "50"));
  harness.files.put("USERS.DAT", std::move(board));
}

// Cuts the log down to its closing totals. It searches backwards for the dashed rule, because the
// totals follow the last one, and the offset of 69 passes the rule and the line ends after it, so
// the result starts at "TOTAL # OF USERS". The log must contain the rule, so this suits only runs
// that got as far as the summary.
std::string summaryOf(const RunHarness& harness) {
  const std::string& log = harness.files.get("RATIOMON.LOG");
  const std::size_t at =
      log.rfind("-----------------------------------------------------------------");
  return log.substr(at + 69);
}

TEST(CheckerRunTest, WithoutAConfigurationNothingIsOpenedOrCreated) {
  RunHarness harness;
  harness.files.put("RATIOMON.LOG", "an older log");
  EXPECT_EQ(harness.run(), ExitStatus::kFailed);
  EXPECT_EQ(rowText(harness, 1), kConfigMissing);
  EXPECT_EQ(rowText(harness, 2), "");
  EXPECT_EQ(harness.display.last.cursorRow, 2);
  EXPECT_EQ(harness.files.get("RATIOMON.LOG"), "an older log");
  EXPECT_FALSE(harness.files.exists("USERS.DAT"));
  EXPECT_EQ(harness.display.releases, 1);
  EXPECT_EQ(harness.console.written, "");
}

TEST(CheckerRunTest, AShortConfigurationShowsTheRunMessageAndWritesNoLog) {
  RunHarness harness;
  harness.files.put("RATIOMON.CFG", "USERS.DAT\r\nNOTE\r\n10\r\n10\r\n20\r\n");
  EXPECT_EQ(harness.run(), ExitStatus::kFailed);
  EXPECT_EQ(rowText(harness, 1), kRunFailed);
  EXPECT_FALSE(harness.files.exists("RATIOMON.LOG"));
  EXPECT_FALSE(harness.files.exists("USERS.DAT"));
}

TEST(CheckerRunTest, AMissingUserFileIsCreatedEmptyAndTheLogCompletes) {
  RunHarness harness;
  harness.files.put("RATIOMON.CFG",
                    BoardBuilder::config("USERS.DAT", "NOTE", "10", "10", "20", "50"));
  EXPECT_EQ(harness.run(), 0);
  EXPECT_EQ(harness.files.get("USERS.DAT"), "");
  EXPECT_EQ(summaryOf(harness),
            "TOTAL # OF USERS ---------> 0 \r\n\r\nTOTAL # OF LEECHES -------> 0 ( 0 %)\r\n\r\n"
            "TOTAL # OF NEW LEECHES ---> 0 \r\n\r\nTOTAL # OF UNLEECHES -----> 0 \r\n");
  // An empty file has no record to show, and the keyboard is polled only after a record is shown.
  EXPECT_EQ(harness.keyboard.polls, 0);
}

TEST(CheckerRunTest, WalksEveryWholeRecordAndNothingElse) {
  for (std::size_t tail : {0u, 585u}) {
    RunHarness harness;
    std::string board = BoardBuilder::exampleBoard() + std::string(tail, '\x01');
    setUp(harness, board);
    EXPECT_EQ(harness.run(), 0);
    EXPECT_EQ(harness.keyboard.polls, 5) << "one pass per whole record";
    // Each record once, and the end twice: first by the records read ahead of record 2's change,
    // then again at its turn, where the board may have added a record since.
    EXPECT_EQ(harness.files.counts("USERS.DAT").reads, 7);
    EXPECT_EQ(harness.files.counts("USERS.DAT").writes, 3) << "only changed records are written";
    EXPECT_EQ(harness.files.get("USERS.DAT").substr(5 * RecordLength), std::string(tail, '\x01'));
    const std::string users =
        tail == 0 ? "TOTAL # OF USERS ---------> 5 \r\n" : "TOTAL # OF USERS ---------> 5.5 \r\n";
    EXPECT_EQ(summaryOf(harness).substr(0, users.size()), users);
  }
}

TEST(CheckerRunTest, ChangedRecordsDifferOnlyInTheOwnedFields) {
  RunHarness harness;
  const std::string before = BoardBuilder::exampleBoard();
  setUp(harness, before);
  harness.run();
  const std::string& after = harness.files.get("USERS.DAT");
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    // The position inside the record, which lets one set of ranges serve all records of the file.
    const std::size_t at = i % RecordLength;
    // The bytes a run may change: two fields of two bytes and one of 40. Everything else belongs
    // to the board and must come back bit for bit, including in records that were rewritten.
    const bool owned =
        (at >= 47 && at < 49) || (at >= 972 && at < 974) || (at >= 1069 && at < 1109);
    if (!owned) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  UserRecord leech;
  // Takes the second record, since the copy starts one RecordLength into the file. Both of its
  // levels must now equal the leech level of 10 from setUp, and its note is the configured 27
  // characters filled with blanks to the field's 40.
  std::copy_n(after.begin() + RecordLength, RecordLength, leech.bytes().begin());
  EXPECT_EQ(leech.decode().security, 10);
  EXPECT_EQ(leech.decode().expireSecurity, 10);
  EXPECT_EQ(leech.fieldBytes(RecordField::statusNote), "UPLOAD TO RAISE YOUR ACCESS             ");
}

TEST(CheckerRunTest, EscapeStopsAfterTheRecordJustShown) {
  struct Case {
    std::deque<std::string> keys;
    int polls;
  };
  const Case cases[] = {
      {{"\x1b"}, 1},
      {{"", "\x1b"}, 2},
      {{"a", "\r", "\x1b"}, 3},  // keys typed ahead are taken one per record
      {{std::string("\0H", 2), std::string("\0;", 2)}, 5},  // an arrow and F1 do not stop
      {{std::string("\0\x1b", 2)}, 1},  // an extended key whose second code is 27 does
  };
  for (const Case& c : cases) {
    RunHarness harness;
    const std::string before = BoardBuilder::exampleBoard();
    setUp(harness, before);
    harness.keyboard.keys = c.keys;
    EXPECT_EQ(harness.run(), 0);
    EXPECT_EQ(harness.keyboard.polls, c.polls);
    // Escape ends the walk but not the run, so the totals are still written.
    EXPECT_NE(summaryOf(harness).find("TOTAL # OF UNLEECHES"), std::string::npos);
    // Stops after one, two or three records can have touched only the first three, so the file
    // from the fourth on must be unchanged. The case with five polls walks the whole board and is
    // left out.
    if (c.polls < 4) {
      EXPECT_EQ(harness.files.get("USERS.DAT").substr(3 * RecordLength),
                before.substr(3 * RecordLength))
          << "records after the stop are untouched";
    }
  }
}

// A stop that is there before anything was opened (a signal at the very start) leaves every
// file as it was, a missing one still missing, and shows nothing; stops at every later moment
// are in FaultInjectionTest.
TEST(CheckerRunTest, AStopRequestBeforeTheRunLeavesEverythingAsItWas) {
  struct Case {
    bool userFile;
    bool olderLog;
  };
  for (const Case& c :
       {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
    SCOPED_TRACE(std::string(c.userFile ? "user file there" : "user file missing") +
                 (c.olderLog ? ", an older log" : ", no log"));
    RunHarness harness;
    const std::string before = BoardBuilder::exampleBoard();
    setUp(harness, before);
    if (!c.userFile) {
      // The same configuration, naming a file that is not there.
      harness.files.put("RATIOMON.CFG",
                        BoardBuilder::config("MISSING.DAT", "NOTE", "10", "10", "20", "50"));
    }
    if (c.olderLog) {
      harness.files.put("RATIOMON.LOG", "an older log");
    }
    harness.stop.stop = true;
    EXPECT_EQ(harness.run(), ExitStatus::kGood) << "the program then ends by the stop itself";
    EXPECT_EQ(harness.keyboard.polls, 0);
    EXPECT_EQ(harness.files.get("USERS.DAT"), before);
    EXPECT_FALSE(harness.files.exists("MISSING.DAT")) << "a missing user file is not created";
    EXPECT_EQ(harness.files.counts("USERS.DAT").opens + harness.files.counts("MISSING.DAT").opens,
              0);
    EXPECT_EQ(harness.files.exists("RATIOMON.LOG"), c.olderLog);
    if (c.olderLog) {
      EXPECT_EQ(harness.files.get("RATIOMON.LOG"), "an older log");
    }
    EXPECT_EQ(harness.display.updates + harness.display.flushes + harness.display.releases, 0);
    EXPECT_EQ(harness.console.written, "");
  }
}

TEST(CheckerRunTest, ALevelThatCannotBeStoredFailsAtWriteBackAfterItWasCounted) {
  RunHarness harness;
  const std::string before = BoardBuilder::exampleBoard();
  setUp(harness, before, "10", "40000");
  EXPECT_EQ(harness.run(), ExitStatus::kFailed);
  EXPECT_EQ(rowText(harness, 1), kRunFailed);
  EXPECT_EQ(harness.files.get("USERS.DAT"), before) << "the failing record stays as it was";
  const std::string& log = harness.files.get("RATIOMON.LOG");
  EXPECT_NE(log.find("NIGHT OWL            LEECH OLDSEC: 30  NEWSEC: 40000 "), std::string::npos);
  EXPECT_NE(log.find("TOTAL # OF LEECHES -------> 1 ( 20 %)"), std::string::npos);
  EXPECT_EQ(harness.keyboard.polls, 1) << "the sysop's record was the only one shown";
}

// A run over the example board whose log cannot be opened: it ends in the run's trap message.
void runWithTheLogRefused(RunHarness& harness) {
  setUp(harness, BoardBuilder::exampleBoard());
  harness.files.refuse("RATIOMON.LOG");
  EXPECT_EQ(harness.run(), ExitStatus::kFailed);
  EXPECT_EQ(rowText(harness, 1), kRunFailed);
}

TEST(CheckerRunTest, ALogThatCannotBeOpenedLeavesNoSummary) {
  RunHarness harness;
  runWithTheLogRefused(harness);
  EXPECT_EQ(harness.files.counts("USERS.DAT").opens, 1);
  EXPECT_EQ(harness.files.counts("USERS.DAT").closes, 1);
  EXPECT_FALSE(harness.files.exists("RATIOMON.LOG"));
}

// What a run does with the log it finds: one another run holds refuses the run before it
// changes anything; one a killed run left is kept; one on a file system without locks is used
// unlocked, and kept all the same.
TEST(CheckerRunTest, TheLogFoundDecidesWhetherTheRunGoesOnAndWhatItKeeps) {
  const std::string killed =
      "RATIOMON.LOG - KEST LEECH CHECKER LOG FILE - RUN DATE: 07-03-1996\r\n" +
      std::string(65, '-') +
      "\r\n\r\nNIGHT OWL            LEECH OLDSEC: 30  NEWSEC: 10  #DL: 15  #UL: 0 \r\n";
  enum class Found { heldElsewhere, killed, withoutLocks };
  const struct {
    const char* what;
    Found found;
    int status;
    bool held;
    bool kept;
    bool unlocked;
  } cases[] = {
      {"held by another run", Found::heldElsewhere, ExitStatus::kFailed, true, false, false},
      {"left by a killed run", Found::killed, ExitStatus::kGood, false, true, false},
      {"left by a killed run, without locks", Found::withoutLocks, ExitStatus::kGood, false, true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunHarness harness;
    setUp(harness, BoardBuilder::exampleBoard());
    harness.files.put("RATIOMON.LOG", killed);
    if (c.found == Found::heldElsewhere) {
      harness.files.holdLock("RATIOMON.LOG", "another run holds its lock (process 42)");
    } else if (c.found == Found::withoutLocks) {
      harness.files.withoutLocks("RATIOMON.LOG");
    }
    RunPlatform platform{harness.files,   harness.display, harness.keyboard,
                         harness.console, harness.clock,   harness.stop};
    CheckerRun run(platform);
    EXPECT_EQ(run.run(), c.status);
    EXPECT_EQ(run.logHeldByAnother(), c.held);
    EXPECT_EQ(run.logKept() == RunLog::Kept::added, c.kept);
    EXPECT_EQ(run.logUnlocked(), c.unlocked);
    EXPECT_EQ(harness.files.exists("RATIOUNF.LOG"), c.kept);
    if (c.kept) {
      EXPECT_EQ(harness.files.get("RATIOUNF.LOG"), killed);
    }
    if (c.held) {
      EXPECT_EQ(rowText(harness, 1), kRunFailed);
      EXPECT_EQ(harness.files.get("USERS.DAT"), BoardBuilder::exampleBoard());
      EXPECT_EQ(harness.files.get("RATIOMON.LOG"), killed);
      ASSERT_TRUE(run.diagnosis().fault.has_value());
      EXPECT_EQ(run.diagnosis().fault->step, RunStep::lockLog);
    } else {
      EXPECT_NE(summaryOf(harness).find("TOTAL # OF UNLEECHES"), std::string::npos);
    }
  }
}

// A keep whose emptying failed after the log was added to RATIOUNF.LOG: the run fails and says
// what was kept and what was left, and the next run finds it kept and does not add it again.
TEST(CheckerRunTest, ALogKeptButNotReplacedIsNotKeptAgain) {
  const std::string killed =
      "RATIOMON.LOG - KEST LEECH CHECKER LOG FILE - RUN DATE: 07-03-1996\r\n" +
      std::string(65, '-') +
      "\r\n\r\nNIGHT OWL            LEECH OLDSEC: 30  NEWSEC: 10  #DL: 15  #UL: 0 \r\n";
  RunHarness failing;
  setUp(failing, BoardBuilder::exampleBoard());
  failing.files.put("RATIOMON.LOG", killed);
  failing.files.failEmptying("RATIOMON.LOG");
  RunPlatform first{failing.files,   failing.display, failing.keyboard,
                    failing.console, failing.clock,   failing.stop};
  CheckerRun refused(first);
  EXPECT_EQ(refused.run(), ExitStatus::kFailed);
  EXPECT_EQ(refused.logKept(), RunLog::Kept::added);
  EXPECT_TRUE(refused.logLeftAfterKeep());
  EXPECT_EQ(failing.files.get("RATIOMON.LOG"), killed) << "left as it was";
  EXPECT_EQ(failing.files.get("RATIOUNF.LOG"), killed);
  EXPECT_EQ(failing.files.get("USERS.DAT"), BoardBuilder::exampleBoard());

  RunHarness next;
  setUp(next, BoardBuilder::exampleBoard());
  next.files.put("RATIOMON.LOG", killed);
  next.files.put("RATIOUNF.LOG", killed);
  RunPlatform second{next.files, next.display, next.keyboard, next.console, next.clock, next.stop};
  CheckerRun run(second);
  EXPECT_EQ(run.run(), ExitStatus::kGood);
  EXPECT_EQ(run.logKept(), RunLog::Kept::foundKept);
  EXPECT_FALSE(run.logLeftAfterKeep());
  EXPECT_EQ(next.files.get("RATIOUNF.LOG"), killed) << "kept once";
  EXPECT_NE(summaryOf(next).find("TOTAL # OF UNLEECHES"), std::string::npos);
}

// One file under two names is refused at its second name, before anything is written, and the
// clash names both; a run by root is refused at each place where another user could plant a
// name, before the next step.
TEST(CheckerRunTest, TwoNamesForOneFileAndUntrustedPlacesAreRefusedBeforeTheNextStep) {
  const UntrustedPlace place{"/srv/bbs", "bbs", UntrustedPlace::Why::ownedByOther, true};
  struct Case {
    const char* what;
    std::function<void(RunHarness&)> arrange;
    RunStep step;
    bool clash;
    int configOpens;
    int userFileOpens;
  };
  const Case cases[] = {
      // The user file is none of the run's own files, not even one it would not open tonight,
      // nor one it would create: refused before it is opened.
      {"the log another name of the user file",
       [](RunHarness& h) { h.files.sameFile("USERS.DAT", "RATIOMON.LOG"); }, RunStep::openUserFile,
       true, 1, 0},
      {"the mend's log another name of the user file",
       [](RunHarness& h) { h.files.sameFile("USERS.DAT", "RATIOMND.LOG"); }, RunStep::openUserFile,
       true, 1, 0},
      {"line 1 naming the mend's log, not there",
       [](RunHarness& h) {
         h.files.put("RATIOMON.CFG",
                     BoardBuilder::config("RATIOMND.LOG", "NOTE", "10", "10", "20", "50"));
       },
       RunStep::openUserFile, true, 1, 0},
      {"the user file another name of the configuration",
       [](RunHarness& h) { h.files.sameFile("RATIOMON.CFG", "USERS.DAT"); }, RunStep::openUserFile,
       true, 1, 1},
      // As on a FAT volume under Linux, which gave the configuration, closed and forgotten
      // before the user file was opened, another number.
      {"the user file the configuration by its final path, under another number",
       [](RunHarness& h) {
         for (const char* name : {"RATIOMON.CFG", "USERS.DAT"}) {
           h.files.identify(name, [](FileIdentity& id) { id.finalPath = "/fat/RATIOMON.CFG"; });
         }
       },
       RunStep::openUserFile, true, 1, 1},
      {"root in a folder another user could plant in",
       [&](RunHarness& h) {
         h.files.asRoot(true);
         h.files.untrustStart(place);
       },
       RunStep::checkStartFolder, false, 0, 0},
      {"root on a configuration of another user's",
       [](RunHarness& h) {
         h.files.asRoot(true);
         h.files.identify("RATIOMON.CFG", [](FileIdentity& id) { id.otherOwner = "bbs"; });
       },
       RunStep::checkConfig, false, 1, 0},
      {"root on a user file another user could plant",
       [&](RunHarness& h) {
         h.files.asRoot(true);
         h.files.untrustPath("USERS.DAT", place);
       },
       RunStep::checkUserPath, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunHarness harness;
    setUp(harness, BoardBuilder::exampleBoard());
    harness.files.put("RATIOMON.LOG", "an older log\r\n");
    c.arrange(harness);
    RunPlatform platform{harness.files,   harness.display, harness.keyboard,
                         harness.console, harness.clock,   harness.stop};
    CheckerRun run(platform);
    EXPECT_EQ(run.run(), ExitStatus::kFailed);
    EXPECT_TRUE(run.refusedForSafety());
    const RunDiagnosis diagnosis = run.diagnosis();
    ASSERT_TRUE(diagnosis.fault.has_value());
    EXPECT_EQ(diagnosis.fault->step, c.step);
    EXPECT_EQ(diagnosis.clash.has_value(), c.clash);
    EXPECT_EQ(diagnosis.untrusted.has_value(), !c.clash);
    EXPECT_EQ(harness.files.counts("RATIOMON.CFG").opens, c.configOpens);
    EXPECT_EQ(harness.files.counts("USERS.DAT").opens, c.userFileOpens);
    EXPECT_EQ(harness.files.get("USERS.DAT"), BoardBuilder::exampleBoard());
    EXPECT_EQ(harness.files.get("RATIOMON.LOG"), "an older log\r\n");
    EXPECT_FALSE(harness.files.exists("RATIOUNF.LOG"));
    EXPECT_FALSE(harness.files.exists("RATIOMND.LOG"));
    EXPECT_FALSE(harness.files.exists("RATIOMON.JNL"));
  }
}

// The end of a walk makes the entry lines durable before the records they name, the journal's
// end mark after the records, and the summary after all: the log's sync, the user file's, the
// journal's end mark and close, the summary, the log's close.
TEST(CheckerRunTest, TheLogIsMadeDurableBeforeTheUserFileAndAgainWithItsSummary) {
  RunHarness harness;
  setUp(harness, BoardBuilder::exampleBoard());
  testing::FaultyFileSystem files(harness.files, {});
  EXPECT_EQ(harness.run(files), ExitStatus::kGood);
  using Operation = testing::FaultyFileSystem::Operation;
  std::vector<std::string> finish;
  bool walked = false;
  for (const auto& call : files.calls()) {
    walked = walked || call.operation == Operation::writeAt;
    if (walked &&
        (call.operation == Operation::syncOutput || call.operation == Operation::sync ||
         call.operation == Operation::writeOutput || call.operation == Operation::closeOutput ||
         call.operation == Operation::closeShared)) {
      finish.push_back(std::string(testing::FaultyFileSystem::name(call.operation)) + " " +
                       call.path);
    }
  }
  ASSERT_TRUE(walked) << "the example board has records to change";
  while (!finish.empty() && finish.front().starts_with("writeOutput")) {
    finish.erase(finish.begin());  // the walk's entry lines
  }
  const std::vector<std::string> expected = {"syncOutput RATIOMON.LOG",  "sync USERS.DAT",
                                             "closeShared USERS.DAT",    "writeOutput RATIOMON.JNL",
                                             "closeOutput RATIOMON.JNL", "writeOutput RATIOMON.LOG",
                                             "closeOutput RATIOMON.LOG"};
  EXPECT_EQ(finish, expected);
}

TEST(CheckerRunTest, ALoneCharacterZeroFromTheKeyboardIsARunFailure) {
  RunHarness harness;
  setUp(harness, BoardBuilder::exampleBoard());
  harness.keyboard.keys = {std::string(1, '\0')};
  EXPECT_EQ(harness.run(), ExitStatus::kFailed);
  EXPECT_EQ(rowText(harness, 1), kRunFailed);
  EXPECT_NE(summaryOf(harness).find("TOTAL # OF LEECHES -------> 0 ( 0 %)"), std::string::npos);
}

TEST(CheckerRunTest, AFailedSummaryFiresTheTrapThenReportsOnTheConsole) {
  for (bool interactive : {false, true}) {
    RunHarness harness;
    setUp(harness, BoardBuilder::exampleBoard());
    harness.files.fillDisk("RATIOMON.LOG");
    harness.console.isInteractive = interactive;
    EXPECT_EQ(harness.run(), ExitStatus::kFailed);
    EXPECT_EQ(rowText(harness, 1), kRunFailed);
    const std::string report = "\nDisk full in line No line number in module RATIOMON at address ";
    ASSERT_EQ(harness.console.written.substr(0, report.size()), report);
    const std::string location = harness.console.written.substr(report.size(), 10);
    EXPECT_TRUE(location[4] == ':' && location[9] == '\n') << location;
    for (int i : {0, 1, 2, 3, 5, 6, 7, 8}) {
      EXPECT_TRUE(std::isdigit(location[i]) || (location[i] >= 'A' && location[i] <= 'F'))
          << location;
    }
    EXPECT_EQ(harness.console.waits, interactive ? 1 : 0);
    EXPECT_EQ(harness.console.written.find("Hit any key to return to system") != std::string::npos,
              interactive);
  }
}

}  // namespace
}  // namespace ratiomon

namespace ratiomon {
namespace {

// The user file as the board had it when the run counted its users: empty, every record
// appended afterwards. The leech percentage then has no users to divide by.
class EmptyWhenCounted final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::unique_ptr<SharedFile> openShared(const std::string& path) override {
    return std::make_unique<Grown>(inner_.openShared(path));
  }
  std::unique_ptr<SharedFile> openReadOnly(const std::string& path) override {
    return std::make_unique<Grown>(inner_.openReadOnly(path));
  }

 private:
  class Grown final : public SharedFile {
   public:
    explicit Grown(std::unique_ptr<SharedFile> file) : file_(std::move(file)) {}
    // Empty when the users are counted; what the board appended since, when asked again.
    std::int64_t length() override {
      if (!counted_) {
        counted_ = true;
        return 0;
      }
      return file_->length();
    }
    std::size_t readAt(std::int64_t offset, std::span<std::uint8_t> buffer) override {
      return file_->readAt(offset, buffer);
    }
    void writeAt(std::int64_t offset, std::span<const std::uint8_t> bytes) override {
      file_->writeAt(offset, bytes);
    }
    void sync() override { file_->sync(); }
    FileIdentity identity() override { return file_->identity(); }
    void close() override { file_->close(); }

   private:
    std::unique_ptr<SharedFile> file_;
    // Kept per opened file, so the first length() on every newly opened file answers 0. This works
    // as long as the run's first question about the length is the one that counts the users.
    bool counted_ = false;
  };
};

// A display that never wants a frame lets the run skip drawing; what it is finally handed
// must be what drawing every record makes, whichever way the run ends.
TEST(CheckerRunTest, SkippingUnseenFramesLeavesTheSameFinalScreen) {
  struct Case {
    const char* what;
    std::string leechLevel;
    std::deque<std::string> keys;
    bool emptyWhenCounted = false;
    bool leechFirst = false;
  };
  const Case cases[] = {
      {"to the end", "10", {}},
      {"a trap at a write-back", "40000", {}},
      {"Escape", "10", std::deque<std::string>(32, "")},
      {"a trap at the first leech's percentage", "10", {}, true},
      {"a trap at the percentage of the first record", "10", {}, true, true},
  };
  // Every shown text of these records is plain, so that the run may skip drawing them.
  const auto plainTexts = [](UserRecord record) {
    // Replaces each text field except the username, which keeps the name given to the record so
    // that the users stay distinct.
    for (const FieldRange& range : RecordLayout::ranges) {
      if (range.encoding == FieldEncoding::text && range.field != RecordField::username) {
        record.storeText(range.field, "TEXT");
      }
    }
    return BoardBuilder::bytes(record);
  };
  const std::string leech = plainTexts(BoardBuilder::record({"NIGHT OWL", 30, 15, 0}, 2));
  std::string board;
  for (int n = 0; n < 30; ++n) {
    // Exempt users with plain text and values of many widths, so skipped fillers must be made
    // up for; the example board's users, which the rules change, come after them.
    const int widths[] = {50, 12345, -32768, 0, 99};
    std::string name = "PLAIN " + std::to_string(n);
    const int levels[] = {12345, 99, 32767, 50, 255};
    board += plainTexts(BoardBuilder::record(
        {name, levels[n % 5], widths[(n + 1) % 5], n % 3, widths[(n + 2) % 5], n % 2},
        static_cast<unsigned>(100 + n)));
  }
  board += BoardBuilder::exampleBoard();
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    // Only the Escape case brings keys of its own. The copy of the case is extended here, and the
    // others keep an empty queue and are never stopped by a key.
    if (!c.keys.empty()) {
      c.keys.push_back("\x1b");
    }
    RunHarness drawing;
    RunHarness skipping;
    // The only difference between the two harnesses; board, configuration and keys are the same,
    // so any difference in the result comes from skipped drawing.
    skipping.display.wants = false;
    for (RunHarness* harness : {&drawing, &skipping}) {
      setUp(*harness, c.leechFirst ? leech + board : board, "10", c.leechLevel);
      harness->keyboard.keys = c.keys;
      EmptyWhenCounted grown(harness->files);
      if (c.emptyWhenCounted) {
        harness->run(grown);
      } else {
        harness->run();
      }
    }
    if (c.emptyWhenCounted) {
      EXPECT_EQ(rowText(drawing, 1), kRunFailed);
      // Red is the template's background. The trap fires after the template was laid, so the
      // bottom right corner keeps that colour.
      EXPECT_EQ(drawing.display.last.at(25, 80).background, 4) << "the message stands on red";
    }
    EXPECT_TRUE(skipping.display.last.cells == drawing.display.last.cells);
    EXPECT_EQ(skipping.display.last.cursorRow, drawing.display.last.cursorRow);
    EXPECT_EQ(skipping.display.last.cursorColumn, drawing.display.last.cursorColumn);
    EXPECT_EQ(skipping.display.last.bells, drawing.display.last.bells);
    // When the first record already traps, there are no earlier records whose frames could be
    // skipped, so fewer updates cannot be demanded.
    if (!c.leechFirst) {
      EXPECT_LT(skipping.display.updates, drawing.display.updates) << "nothing was skipped";
    }
    EXPECT_EQ(skipping.files.get("RATIOMON.LOG"), drawing.files.get("RATIOMON.LOG"));
  }
}

}  // namespace
}  // namespace ratiomon

namespace ratiomon {
namespace {

// The log's close fails once (a disk that was full for a moment): the run trap fires, the
// finishing path runs again and completes the same log, with one summary and no report.
TEST(CheckerRunTest, ALogThatClosesAtTheSecondTryHoldsOneSummary) {
  RunHarness harness;
  setUp(harness, BoardBuilder::exampleBoard());
  harness.files.fillDisk("RATIOMON.LOG", 1);
  EXPECT_EQ(harness.run(), ExitStatus::kFailed);
  EXPECT_EQ(rowText(harness, 1), kRunFailed);
  EXPECT_EQ(harness.console.written, "");
  const std::string& log = harness.files.get("RATIOMON.LOG");
  EXPECT_EQ(log.find("TOTAL # OF USERS"), log.rfind("TOTAL # OF USERS"));
  EXPECT_NE(log.find("TOTAL # OF UNLEECHES -----> 1 \r\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace ratiomon

namespace ratiomon {
namespace {

// The board cuts its user file short right after the run has written one chosen record back,
// before the next change is written.
class CutAfterWrite final : public ForwardingFileSystem {
 public:
  CutAfterWrite(testing::MemoryFileSystem& inner, std::int64_t writeOffset, std::size_t cutTo)
      : ForwardingFileSystem(inner), memory_(inner), writeOffset_(writeOffset), cutTo_(cutTo) {}
  std::unique_ptr<SharedFile> openShared(const std::string& path) override {
    return std::make_unique<Cut>(*this, path, inner_.openShared(path));
  }
  std::unique_ptr<SharedFile> openReadOnly(const std::string& path) override {
    return std::make_unique<Cut>(*this, path, inner_.openReadOnly(path));
  }

 private:
  class Cut final : public SharedFile {
   public:
    Cut(CutAfterWrite& files, std::string path, std::unique_ptr<SharedFile> file)
        : files_(files), path_(std::move(path)), file_(std::move(file)) {}
    std::int64_t length() override { return file_->length(); }
    std::size_t readAt(std::int64_t offset, std::span<std::uint8_t> buffer) override {
      return file_->readAt(offset, buffer);
    }
    void writeAt(std::int64_t offset, std::span<const std::uint8_t> bytes) override {
      file_->writeAt(offset, bytes);
      if (offset == files_.writeOffset_) {
        files_.memory_.put(path_, files_.memory_.get(path_).substr(0, files_.cutTo_));
      }
    }
    void sync() override { file_->sync(); }
    FileIdentity identity() override { return file_->identity(); }
    void close() override { file_->close(); }

   private:
    CutAfterWrite& files_;
    std::string path_;
    std::unique_ptr<SharedFile> file_;
  };
  testing::MemoryFileSystem& memory_;
  std::int64_t writeOffset_;
  std::size_t cutTo_;
};

// A board where every record changes is cut short under record 7 once record 6 is written
// back: record 7, read ahead of the cut, is judged, logged, counted and shown, but not written
// back, the walk ends there, and the file keeps the length the board gave it.
TEST(CheckerRunTest, ARecordTheBoardCutOffIsLoggedButNotWrittenAndEndsTheWalk) {
  struct Case {
    const char* what;
    std::size_t cutTo;
  };
  constexpr std::size_t R = RecordLength;
  const Case cases[] = {
      {"records 3 to 10 deleted", 2 * R},
      {"cut inside record 7", 6 * R + 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string board;
    for (int n = 1; n <= 10; ++n) {
      board += BoardBuilder::bytes(BoardBuilder::record({"LEECH " + std::to_string(n), 30, 15, 0},
                                                        static_cast<unsigned>(n)));
    }
    RunHarness harness;
    setUp(harness, board);
    CutAfterWrite cutting(harness.files, 5 * static_cast<std::int64_t>(R), c.cutTo);
    RunPlatform platform{cutting,         harness.display, harness.keyboard,
                         harness.console, harness.clock,   harness.stop};
    CheckerRun run(platform);
    EXPECT_EQ(run.run(), 0);
    EXPECT_FALSE(run.trapFired());
    EXPECT_EQ(run.unwrittenRecord(), std::optional<std::int32_t>(7));
    const std::string& after = harness.files.get("USERS.DAT");
    EXPECT_EQ(after.size(), c.cutTo) << "the file did not grow";
    EXPECT_EQ(harness.files.counts("USERS.DAT").writes, 6);
    const std::string& log = harness.files.get("RATIOMON.LOG");
    EXPECT_NE(log.find("LEECH 7 "), std::string::npos) << "the record is named all the same";
    EXPECT_EQ(log.find("LEECH 8 "), std::string::npos) << "the walk ended at it";
    EXPECT_NE(summaryOf(harness).find("TOTAL # OF LEECHES -------> 7 "), std::string::npos);
    EXPECT_NE(rowText(harness, 3).find("LEECH 7 "), std::string::npos) << "the record is shown";
    EXPECT_EQ(harness.keyboard.polls, 6) << "no key is asked for after the cut record";
  }
}

// The template is laid only once the log is open, so a refused log's trap message stands on
// the terminal's own colours, not on the template's.
TEST(CheckerRunTest, ARefusedLogShowsItsTrapInTheDefaultColours) {
  RunHarness harness;
  runWithTheLogRefused(harness);
  for (const auto& [row, column] : {std::pair{1, 1}, std::pair{25, 80}}) {
    EXPECT_EQ(harness.display.last.at(row, column).foreground, 7) << row;
    EXPECT_EQ(harness.display.last.at(row, column).background, 0) << row;
  }
}

}  // namespace
}  // namespace ratiomon
