// ratiomon-undo in memory: a night undone gives the board back as it was, the board's changes
// since kept; an undo killed at any call is finished by the next; nights are undone newest
// first, and an older one over a newer shows conflicts; what cannot be undone is refused with
// its cause and nothing changed; a dry run changes nothing.

#include "undo/undo_run.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "files/journal_codec.h"
#include "files/journal_file.h"
#include "files/record_layout.h"
#include "report/put_back_log.h"
#include "run/preview_file_system.h"
#include "runtime/exit_status.h"
#include "support/board_builder.h"
#include "support/faulty_file_system.h"
#include "support/journal_bytes.h"
#include "support/run_harness.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::FaultyFileSystem;
using testing::JournalBytes;
using testing::MemoryFileSystem;
using testing::RunHarness;

const std::string kUsers = "USERS.DAT";
constexpr std::size_t R = RecordLength;

const std::string kRules =
    BoardBuilder::config(kUsers, "UPLOAD TO RAISE YOUR ACCESS", "10", "10", "20", "50");
// A second night's rules: a lower leech level for the same users, and another note.
const std::string kHarsher = BoardBuilder::config(kUsers, "HARSHER", "10", "5", "20", "50");

// Leeches, unleeches and users no rule touches.
std::string board() {
  const BoardBuilder::User users[] = {
      {"SYSOP", 255, 500, 90, 255}, {"NIGHT OWL", 30, 15, 0, 30},   {"GREEN FROG", 10, 3, 2, 10},
      {"OLD MILLER", 10, 40, 0, 9}, {"LATE BLOOMER", 25, 2, 0, 25}, {"BIG TAKER", 40, 300, 0, 40},
  };
  return BoardBuilder::board(users, 3) + std::string(300, '\x33');
}

// A night of ratiomon over the folder, with these rules, on this day.
void night(MemoryFileSystem& files, const std::string& rules, int day,
           const std::string& users = kUsers) {
  RunHarness harness;
  harness.clock.date = {7, day, 1996, 4, 30, 0};
  for (const std::string& name :
       {users, std::string("RATIOMON.LOG"), std::string("RATIOMON.JNL")}) {
    if (files.exists(name)) {
      harness.files.put(name, files.get(name));
    }
  }
  harness.files.put("RATIOMON.CFG", rules);
  ASSERT_EQ(harness.run(), ExitStatus::kGood);
  for (const std::string& name :
       {users, std::string("RATIOMON.LOG"), std::string("RATIOMON.JNL")}) {
    files.put(name, harness.files.get(name));
  }
}

struct Undone {
  int status;
  std::string output;
  std::string errors;
};

Undone undo(FileSystem& files, UndoRequest request = {}) {
  RunHarness::FixedClock clock;
  clock.date = {7, 9, 1996, 12, 0, 0};
  RunHarness::SettableStop stop;
  UndoRun run(files, clock, stop, HostConventions{}, std::move(request));
  const int status = run.run();
  return {status, run.output(), run.errors()};
}

// A folder after one night over the board.
MemoryFileSystem folderAfterANight(const std::string& users = board()) {
  MemoryFileSystem files;
  files.put("RATIOMON.CFG", kRules);
  files.put(kUsers, users);
  night(files, kRules, 4);
  return files;
}

void setField(std::string& users, int n, RecordField field, std::uint8_t low, std::uint8_t high) {
  const std::size_t at = static_cast<std::size_t>(n - 1) * R + RecordLayout::of(field).offset;
  users[at] = static_cast<char>(low);
  users[at + 1] = static_cast<char>(high);
}

TEST(UndoRunTest, ANightUndoneGivesTheBoardBackByteForByte) {
  MemoryFileSystem files = folderAfterANight();
  ASSERT_FALSE(files.get(kUsers) == board());
  const Undone undone = undo(files);
  EXPECT_EQ(undone.status, ExitStatus::kGood) << undone.errors;
  EXPECT_TRUE(files.get(kUsers) == board());
  EXPECT_EQ(undone.errors, "");
  EXPECT_NE(undone.output.find("ratiomon-undo: put back 4 records as the night of 07-04-1996 "
                               "04:30:00 in \"RATIOMON.JNL\" found them; RATIOUND.LOG names each"),
            std::string::npos)
      << undone.output;
  const std::string& log = files.get(PutBackLog::kUndoFileName);
  EXPECT_EQ(log.find("RATIOUND.LOG - KEST LEECH CHECKER UNDO LOG FILE - RUN DATE: 07-09-1996\r\n"),
            0u)
      << log;
  EXPECT_NE(log.find("RATIOMON.JNL OF THE RUN OF 07-04-1996 04:30:00 OVER USERS.DAT\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("NIGHT OWL         PUT BACK RECORD: 2  OLDSEC: 30  NEWSEC: 10 \r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("TOTAL # PUT BACK ---------> 4 \r\n"), std::string::npos) << log;
  // Its own journal, finished, names every record it put back.
  const JournalBytes own = JournalBytes::read(files.get(JournalFile::kUndoFileName));
  ASSERT_EQ(own.journals.size(), 1u);
  EXPECT_EQ(own.journals[0].header.kind, JournalHeader::Kind::undo);
  EXPECT_EQ(own.journals[0].header.undoneJournal, "RATIOMON.JNL");
  EXPECT_EQ(own.journals[0].entries.size(), 4u);
  ASSERT_TRUE(own.journals[0].end);
  EXPECT_EQ(own.journals[0].end->carriedOut, 4u);
  // Undone twice: the records hold their old fields already.
  const Undone again = undo(files);
  EXPECT_EQ(again.status, ExitStatus::kGood);
  EXPECT_TRUE(files.get(kUsers) == board());
  EXPECT_NE(files.get(PutBackLog::kUndoFileName).find("TOTAL # ALREADY UNDONE ---> 4 \r\n"),
            std::string::npos);
}

// What the board did since is kept: a field the night never wrote changed in any record, a
// new user appended; a record whose owned fields the sysop changed since is left alone and
// named, with what it holds now, and so is one that holds another user now.
TEST(UndoRunTest, TheBoardsChangesSinceAreKeptAndConflictsNamed) {
  MemoryFileSystem files = folderAfterANight();
  std::string users = files.get(kUsers);
  setField(users, 2, RecordField::uploads, 7, 0);    // the night owl uploaded since
  setField(users, 4, RecordField::security, 44, 0);  // the sysop raised the old miller
  users.replace(5 * R, 6, "NEWBIE");                 // another user in the big taker's place
  const std::string tail = users.substr(6 * R);
  users = users.substr(0, 6 * R) +
          BoardBuilder::bytes(BoardBuilder::record({"LATE CALLER", 20, 1, 1}, 99)) + tail;
  // The tail moved behind the new record: the board appended one, and its file's tail with it.
  files.put(kUsers, users);
  const Undone undone = undo(files);
  EXPECT_EQ(undone.status, ExitStatus::kWarned);
  EXPECT_NE(undone.errors.find("ratiomon-undo: warning: put back 2 records as the night of "
                               "07-04-1996 04:30:00 in \"RATIOMON.JNL\" found them; 2 records "
                               "were left alone as conflicts"),
            std::string::npos)
      << undone.errors;
  EXPECT_NE(undone.errors.find("ratiomon-undo: record 4 (\"OLD MILLER      \") was left alone: "
                               "it holds security 44 and expire security 10"),
            std::string::npos)
      << undone.errors;
  EXPECT_NE(undone.errors.find("ratiomon-undo: record 6 (\"BIG TAKER       \") was left alone: "
                               "it holds another user now, \"NEWBIEKER       \""),
            std::string::npos)
      << undone.errors;
  std::string expected = board().substr(0, 6 * R);
  setField(expected, 2, RecordField::uploads, 7, 0);
  const std::string& after = files.get(kUsers);
  EXPECT_TRUE(after.substr(0, 3 * R) == expected.substr(0, 3 * R)) << "records 1 to 3";
  EXPECT_TRUE(after.substr(3 * R, R) == users.substr(3 * R, R)) << "record 4 as the sysop left it";
  EXPECT_TRUE(after.substr(4 * R, R) == expected.substr(4 * R, R));
  EXPECT_TRUE(after.substr(5 * R) == users.substr(5 * R))
      << "record 6 and the new user as they are";
  const std::string& log = files.get(PutBackLog::kUndoFileName);
  EXPECT_NE(log.find("OLD MILLER      * CONFLICT RECORD: 4  OLDSEC: 10  NEWSEC: 10  NOWSEC: 44 "),
            std::string::npos)
      << log;
}

// A kill at any call of an undo leaves what the next undo finishes: the board as it was.
TEST(UndoRunTest, AnUndoKilledAtAnyCallIsFinishedByTheNext) {
  const MemoryFileSystem start = folderAfterANight();
  long calls = 0;
  {
    MemoryFileSystem files = start;
    FaultyFileSystem counting(files, {});
    ASSERT_EQ(undo(counting).status, ExitStatus::kGood);
    calls = static_cast<long>(counting.calls().size());
  }
  ASSERT_GT(calls, 20);
  int mended = 0;
  for (long k = 1; k <= calls; ++k) {
    SCOPED_TRACE("killed at call " + std::to_string(k));
    MemoryFileSystem files = start;
    // From call k on nothing reaches the files, as after a kill.
    FaultyFileSystem killed(files, {k, FailureKind::deviceIo, true});
    undo(killed);
    const Undone again = undo(files);
    EXPECT_TRUE(files.get(kUsers) == board());
    EXPECT_NE(again.status, ExitStatus::kFailed) << again.errors;
    mended += again.errors.find("RATIOUND.JNL held the journal of an undo that did not finish") !=
                      std::string::npos
                  ? 1
                  : 0;
  }
  EXPECT_GT(mended, 0) << "some kills left the undo's journal for the next to mend";
}

TEST(UndoRunTest, TwoNightsAreUndoneNewestFirstAndAnOlderOneOverANewerShowsConflicts) {
  MemoryFileSystem files = folderAfterANight();
  const std::string firstNight = files.get("RATIOMON.JNL");
  const std::string afterFirst = files.get(kUsers);
  files.put("NIGHT1.JNL", firstNight);
  night(files, kHarsher, 5);
  files.put("NIGHT2.JNL", files.get("RATIOMON.JNL"));
  const std::string afterSecond = files.get(kUsers);
  ASSERT_NE(afterSecond, afterFirst);

  {
    // Newest first.
    MemoryFileSystem both = files;
    EXPECT_EQ(undo(both, {false, false, "NIGHT2.JNL"}).status, ExitStatus::kGood);
    EXPECT_TRUE(both.get(kUsers) == afterFirst);
    EXPECT_EQ(undo(both, {false, false, "NIGHT1.JNL"}).status, ExitStatus::kGood);
    EXPECT_TRUE(both.get(kUsers) == board());
  }
  {
    // The older night first: the records the newer night changed again are conflicts, left as
    // the newer night wrote them, and only the one it left alone goes back; undoing the newer
    // night then, and the older again, ends where the newest-first order does.
    MemoryFileSystem both = files;
    const Undone older = undo(both, {false, false, "NIGHT1.JNL"});
    EXPECT_EQ(older.status, ExitStatus::kWarned);
    EXPECT_NE(older.errors.find("3 records were left alone as conflicts"), std::string::npos)
        << older.errors;
    std::string expected = afterSecond;
    expected.replace(2 * R, R, board().substr(2 * R, R));  // the unleeched frog, untouched since
    EXPECT_TRUE(both.get(kUsers) == expected) << "nothing of the older night mixed in";
    EXPECT_EQ(undo(both, {false, false, "NIGHT2.JNL"}).status, ExitStatus::kGood);
    expected = afterFirst;
    expected.replace(2 * R, R, board().substr(2 * R, R));
    EXPECT_TRUE(both.get(kUsers) == expected);
    EXPECT_EQ(undo(both, {false, false, "NIGHT1.JNL"}).status, ExitStatus::kGood);
    EXPECT_TRUE(both.get(kUsers) == board());
  }
  {
    // Both nights in one file, as RATIOUNF.JNL keeps them: newest first.
    MemoryFileSystem both = files;
    both.put("NIGHTS.JNL", firstNight + files.get("NIGHT2.JNL"));
    EXPECT_EQ(undo(both, {false, false, "NIGHTS.JNL"}).status, ExitStatus::kGood);
    EXPECT_TRUE(both.get(kUsers) == board());
  }
}

TEST(UndoRunTest, AJournalThatCannotBeUndoneIsRefusedWithItsCause) {
  MemoryFileSystem start = folderAfterANight();
  const std::string journal = start.get("RATIOMON.JNL");
  const std::size_t header =
      JournalCodec::header(JournalBytes::read(journal).journals.at(0).header).size();
  MemoryFileSystem other;
  other.put("RATIOMON.CFG", BoardBuilder::config("OTHER.DAT", "N", "10", "10", "20", "50"));
  other.put("OTHER.DAT", board());
  night(other, BoardBuilder::config("OTHER.DAT", "N", "10", "10", "20", "50"), 4, "OTHER.DAT");
  std::string damaged = journal;
  damaged[header + 40] = static_cast<char>(damaged[header + 40] ^ 1);
  std::string later = journal;
  later[9] = 2;
  struct Case {
    const char* what;
    std::string bytes;  // the journal given; empty: none there
    std::string cause;
  };
  const Case cases[] = {
      {"no journal", "", "there is no journal \"GIVEN.JNL\"; nothing was changed"},
      {"another board's", other.get("RATIOMON.JNL"),
       "\"GIVEN.JNL\" was written over the user file \"OTHER.DAT\", but RATIOMON.CFG names "
       "\"USERS.DAT\""},
      {"cut short", journal.substr(0, journal.size() - 30), "\"GIVEN.JNL\" is cut short"},
      {"damaged", damaged, "\"GIVEN.JNL\" is damaged"},
      {"of a later format", later, "\"GIVEN.JNL\" was written by a later ratiomon"},
      {"no journal at all", "RATIOMON.LOG - KEST LEECH CHECKER\r\n",
       "\"GIVEN.JNL\" holds no journal"},
      {"an undo's", "", "\"GIVEN.JNL\" is the journal of an undo, not of a night"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files = start;
    if (std::string(c.what) == "an undo's") {
      ASSERT_EQ(undo(files).status, ExitStatus::kGood);
      files.put("GIVEN.JNL", files.get(JournalFile::kUndoFileName));
      files.put(kUsers, start.get(kUsers));
    } else if (!c.bytes.empty()) {
      files.put("GIVEN.JNL", c.bytes);
    }
    const std::string users = files.get(kUsers);
    const Undone undone = undo(files, {false, false, "GIVEN.JNL"});
    EXPECT_EQ(undone.status, ExitStatus::kFailed);
    EXPECT_NE(undone.errors.find("ratiomon-undo: " + c.cause), std::string::npos) << undone.errors;
    EXPECT_TRUE(files.get(kUsers) == users) << "nothing changed";
    EXPECT_EQ(undone.output, "");
  }
}

// Line 1 naming one of the program's own files is refused as a run refuses it, before the user
// file is opened, whether or not the undo would open that file.
TEST(UndoRunTest, AUserFileThatIsOneOfTheProgramsOwnFilesIsRefused) {
  for (const char* own : {"RATIOMND.LOG", "RATIOUNF.JNL", "RATIOUND.LOG"}) {
    SCOPED_TRACE(own);
    MemoryFileSystem files = folderAfterANight();
    files.put("RATIOMON.CFG", BoardBuilder::config(own, "N", "10", "10", "20", "50"));
    files.put(own, files.get(kUsers));
    for (const bool dryRun : {false, true}) {
      const Undone undone = undo(files, {false, dryRun, ""});
      EXPECT_EQ(undone.status, ExitStatus::kFailed);
      EXPECT_NE(undone.errors.find(std::string("ratiomon-undo: the user file \"") + own +
                                   "\" (line 1 of RATIOMON.CFG) and \"" + own + "\" are one file"),
                std::string::npos)
          << undone.errors;
      EXPECT_EQ(files.get(own), files.get(kUsers)) << "nothing changed";
      EXPECT_FALSE(files.exists(JournalFile::kUndoFileName));
    }
  }
}

TEST(UndoRunTest, ADryRunChangesNothingAndSaysWhatItWouldDo) {
  MemoryFileSystem files = folderAfterANight();
  const std::map<std::string, std::string> before = [&files] {
    std::map<std::string, std::string> all;
    for (const char* name : {"USERS.DAT", "RATIOMON.LOG", "RATIOMON.JNL", "RATIOMON.CFG"}) {
      all[name] = files.get(name);
    }
    return all;
  }();
  MemoryFileSystem printed;
  PreviewFileSystem dryRun(
      files, [&printed] { return printed.createOutput("standard output"); },
      PutBackLog::kUndoFileName);
  const Undone undone = undo(dryRun, {false, true, ""});
  EXPECT_EQ(undone.status, ExitStatus::kGood);
  EXPECT_NE(undone.output.find("ratiomon-undo: would put back 4 records"), std::string::npos)
      << undone.output;
  EXPECT_NE(undone.output.find("nothing was changed"), std::string::npos);
  EXPECT_NE(printed.get("standard output").find("NIGHT OWL         PUT BACK RECORD: 2 "),
            std::string::npos)
      << printed.get("standard output");
  for (const auto& [name, bytes] : before) {
    EXPECT_TRUE(files.get(name) == bytes) << name;
  }
  for (const char* name : {"RATIOUND.LOG", "RATIOUND.JNL", "RATIOMND.LOG", "RATIOUNF.JNL"}) {
    EXPECT_FALSE(files.exists(name)) << name;
  }
}

// --mend alone: an unfinished journal is mended as a run would, and nothing is undone; with no
// journal left unfinished it says so.
TEST(UndoRunTest, MendAloneMendsWhatACutLeftAndUndoesNothing) {
  MemoryFileSystem files = folderAfterANight();
  const std::string journal = files.get("RATIOMON.JNL");
  const std::string after = files.get(kUsers);
  const Undone nothing = undo(files, {true, false, ""});
  EXPECT_EQ(nothing.status, ExitStatus::kGood);
  EXPECT_NE(nothing.output.find("no journal in this folder was left unfinished"),
            std::string::npos);
  // The cut: the end mark lost, record 2's note half written back.
  files.put("RATIOMON.JNL", journal.substr(0, journal.size() - JournalCodec::kEndLength));
  std::string users = after;
  const std::size_t note = R + RecordLayout::of(RecordField::statusNote).offset;
  users.replace(note, 20, board().substr(note, 20));
  files.put(kUsers, users);
  const Undone mended = undo(files, {true, false, ""});
  EXPECT_EQ(mended.status, ExitStatus::kWarned);
  EXPECT_NE(mended.errors.find("ratiomon-undo: warning: RATIOMON.JNL held the journal of a run "
                               "that did not finish"),
            std::string::npos)
      << mended.errors;
  EXPECT_TRUE(files.get(kUsers) == after) << "the record completed, nothing undone";
  const JournalBytes marked = JournalBytes::read(files.get("RATIOMON.JNL"));
  ASSERT_EQ(marked.journals.size(), 1u);
  ASSERT_TRUE(marked.journals[0].end);
  EXPECT_EQ(marked.journals[0].end->way, JournalEnd::Way::mended);
  // The mended night can be undone whole.
  EXPECT_EQ(undo(files).status, ExitStatus::kGood);
  EXPECT_TRUE(files.get(kUsers) == board());
}

}  // namespace
}  // namespace ratiomon
