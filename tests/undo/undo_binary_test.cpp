// Whole runs of the built ratiomon-undo (or, under wine, ratiomon-undo.exe) after nights of the
// built ratiomon: a night undone gives the user file back byte for byte; the board's edits since
// are kept and conflicts named; an undo killed at any sync is finished by running it again; two
// nights go back in either order without a mix; a journal it cannot undo is refused with its
// cause; a dry run changes nothing; --mend at boot completes what a cut left.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/journal_codec.h"
#include "files/record_layout.h"
#include "support/board_builder.h"
#include "support/built_programs.h"
#include "support/io_faults.h"
#include "support/paused_program.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::ProgramRun;
using testing::TempDir;

constexpr std::size_t R = RecordLength;

std::string config(const std::string& users = "USERS.DAT", const std::string& leechLevel = "10") {
  return BoardBuilder::config(users, "UPLOAD TO RAISE YOUR ACCESS", "10", leechLevel, "20", "50");
}

std::string board() {
  const BoardBuilder::User users[] = {
      {"SYSOP", 255, 500, 90, 255}, {"NIGHT OWL", 30, 15, 0, 30},   {"GREEN FROG", 10, 3, 2, 10},
      {"OLD MILLER", 10, 40, 0, 9}, {"LATE BLOOMER", 25, 2, 0, 25}, {"BIG TAKER", 40, 300, 0, 40},
  };
  return BoardBuilder::board(users, 5);
}

ProgramRun::Result run(const TempDir& dir, const std::string& program,
                       const std::vector<std::string>& arguments = {}) {
  return ProgramRun{program, arguments, dir.path()}.run();
}

// A folder after a night of ratiomon over the board.
void nightOver(const TempDir& dir, const std::string& users = board(),
               const std::string& userFile = "USERS.DAT") {
  TempDir::write(dir.file("RATIOMON.CFG"), config(userFile));
  TempDir::write(dir.file(userFile), users);
  ASSERT_EQ(run(dir, testing::ratiomonBinary()).exitStatus, 0);
}

std::string text(const std::string& line) {
  return testing::programText(line);
}

TEST(UndoBinaryTest, ANightUndoneGivesTheBoardBackByteForByte) {
  TempDir dir;
  nightOver(dir);
  ASSERT_FALSE(TempDir::read(dir.file("USERS.DAT")) == board());
  const auto undone = run(dir, testing::undoBinary());
  EXPECT_EQ(undone.exitStatus, 0) << undone.errors;
  EXPECT_TRUE(TempDir::read(dir.file("USERS.DAT")) == board());
  EXPECT_EQ(undone.errors, "");
  EXPECT_NE(undone.output.find("ratiomon-undo: put back 4 records as the night of "),
            std::string::npos)
      << undone.output;
  const std::string log = TempDir::read(dir.file("RATIOUND.LOG"));
  EXPECT_NE(log.find("NIGHT OWL         PUT BACK RECORD: 2  OLDSEC: 30  NEWSEC: 10 \r\n"),
            std::string::npos)
      << log;
  EXPECT_TRUE(TempDir::exists(dir.file("RATIOUND.JNL")));
}

TEST(UndoBinaryTest, TheBoardsEditsSinceAreKeptAndConflictsNamed) {
  TempDir dir;
  nightOver(dir);
  std::string users = TempDir::read(dir.file("USERS.DAT"));
  // The night owl uploaded since; the sysop raised the old miller by hand.
  users[R + RecordLayout::of(RecordField::uploads).offset] = 3;
  users[3 * R + RecordLayout::of(RecordField::security).offset] = 44;
  TempDir::write(dir.file("USERS.DAT"), users);
  const auto undone = run(dir, testing::undoBinary());
  EXPECT_EQ(undone.exitStatus, 3);
  EXPECT_NE(undone.errors.find(text("ratiomon-undo: record 4 (\"OLD MILLER      \") was left "
                                    "alone: it holds security 44 and expire security 10")),
            std::string::npos)
      << undone.errors;
  std::string expected = board();
  expected[R + RecordLayout::of(RecordField::uploads).offset] = 3;
  const std::string after = TempDir::read(dir.file("USERS.DAT"));
  EXPECT_TRUE(after.substr(0, 3 * R) == expected.substr(0, 3 * R));
  EXPECT_TRUE(after.substr(3 * R, R) == users.substr(3 * R, R)) << "as the sysop left it";
  EXPECT_TRUE(after.substr(4 * R) == expected.substr(4 * R));
}

// Killed (SIGKILL) right before each of its syncs: running it again puts back what is left, and
// the board is as it was.
TEST(UndoBinaryTest, AnUndoKilledAtEverySyncIsFinishedByRunningItAgain) {
  if (!testing::IoFaults::available()) {
    GTEST_SKIP() << "the pause is preloaded into this build's own Linux programs only";
  }
  int k = 1;
  for (;; ++k) {
    SCOPED_TRACE("killed at fdatasync " + std::to_string(k));
    TempDir dir;
    nightOver(dir);
    testing::PausedProgram undo(testing::undoBinary(), {}, dir.path(), k);
    if (!undo.paused()) {
      break;
    }
    undo.kill(SIGKILL);
    undo.go();
    EXPECT_EQ(undo.wait().signal, SIGKILL);
    const auto again = run(dir, testing::undoBinary());
    EXPECT_NE(again.exitStatus, 1) << again.errors;
    EXPECT_TRUE(TempDir::read(dir.file("USERS.DAT")) == board());
  }
  EXPECT_GE(k, 4) << "fewer syncs than an undo makes";
}

TEST(UndoBinaryTest, TwoNightsGoBackInEitherOrderWithoutAMix) {
  TempDir dir;
  nightOver(dir);
  const std::string afterFirst = TempDir::read(dir.file("USERS.DAT"));
  TempDir::write(dir.file("NIGHT1.JNL"), TempDir::read(dir.file("RATIOMON.JNL")));
  TempDir::write(dir.file("RATIOMON.CFG"), config("USERS.DAT", "5"));
  ASSERT_EQ(run(dir, testing::ratiomonBinary()).exitStatus, 0);
  TempDir::write(dir.file("NIGHT2.JNL"), TempDir::read(dir.file("RATIOMON.JNL")));
  const std::string afterSecond = TempDir::read(dir.file("USERS.DAT"));
  {
    // Newest first.
    TempDir copy;
    for (const char* name : {"RATIOMON.CFG", "NIGHT1.JNL", "NIGHT2.JNL"}) {
      TempDir::write(copy.file(name), TempDir::read(dir.file(name)));
    }
    TempDir::write(copy.file("USERS.DAT"), afterSecond);
    EXPECT_EQ(run(copy, testing::undoBinary(), {"NIGHT2.JNL"}).exitStatus, 0);
    EXPECT_TRUE(TempDir::read(copy.file("USERS.DAT")) == afterFirst);
    EXPECT_EQ(run(copy, testing::undoBinary(), {"NIGHT1.JNL"}).exitStatus, 0);
    EXPECT_TRUE(TempDir::read(copy.file("USERS.DAT")) == board());
  }
  // The older first: conflicts where the newer night wrote again, then the newer, then the
  // older again.
  const auto older = run(dir, testing::undoBinary(), {"NIGHT1.JNL"});
  EXPECT_EQ(older.exitStatus, 3);
  EXPECT_NE(older.errors.find("left alone as conflicts"), std::string::npos) << older.errors;
  std::string expected = afterSecond;
  expected.replace(2 * R, R, board().substr(2 * R, R));
  EXPECT_TRUE(TempDir::read(dir.file("USERS.DAT")) == expected) << "no mix of the two nights";
  EXPECT_EQ(run(dir, testing::undoBinary(), {"NIGHT2.JNL"}).exitStatus, 0);
  EXPECT_EQ(run(dir, testing::undoBinary(), {"NIGHT1.JNL"}).exitStatus, 0);
  EXPECT_TRUE(TempDir::read(dir.file("USERS.DAT")) == board());
}

TEST(UndoBinaryTest, AJournalItCannotUndoIsRefusedWithItsCause) {
  TempDir dir;
  nightOver(dir);
  const std::string journal = TempDir::read(dir.file("RATIOMON.JNL"));
  TempDir other;
  nightOver(other, board(), "OTHER.DAT");
  std::string damaged = journal;
  damaged[journal.size() - 40] = static_cast<char>(damaged[journal.size() - 40] ^ 0x10);
  std::string later = journal;
  later[9] = 7;
  struct Case {
    const char* what;
    std::string bytes;
    std::string cause;
  };
  const Case cases[] = {
      {"another board's", TempDir::read(other.file("RATIOMON.JNL")),
       "\"GIVEN.JNL\" was written over the user file \"OTHER.DAT\", but RATIOMON.CFG names "
       "\"USERS.DAT\""},
      {"truncated", journal.substr(0, journal.size() - JournalCodec::kEndLength - 5),
       "\"GIVEN.JNL\" is cut short"},
      {"damaged", damaged, "\"GIVEN.JNL\" is damaged"},
      {"of a future format", later, "\"GIVEN.JNL\" was written by a later ratiomon"},
  };
  const std::string users = TempDir::read(dir.file("USERS.DAT"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir::write(dir.file("GIVEN.JNL"), c.bytes);
    const auto refused = run(dir, testing::undoBinary(), {"GIVEN.JNL"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.errors.find(text("ratiomon-undo: " + c.cause)), std::string::npos)
        << refused.errors;
    EXPECT_TRUE(TempDir::read(dir.file("USERS.DAT")) == users) << "nothing changed";
  }
}

// A file it would read or write that is another name of the user file is refused when it is
// opened, before any record is put back: the undo's log and journal, emptied as they are begun,
// and a journal given that is the user file itself.
TEST(UndoBinaryTest, AFileUnderTwoNamesIsRefusedBeforeAnythingIsPutBack) {
  struct Case {
    const char* what;
    const char* linked;  // made a hard link to USERS.DAT, or nothing
    std::vector<std::string> arguments;
    std::string cause;
  };
  const Case cases[] = {
      {"RATIOUND.LOG a hard link to USERS.DAT",
       "RATIOUND.LOG",
       {},
       "the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) and \"RATIOUND.LOG\" are one file"},
      {"RATIOUND.JNL a hard link to USERS.DAT",
       "RATIOUND.JNL",
       {},
       "the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) and \"RATIOUND.JNL\" are one file"},
      {"the user file given as the journal",
       nullptr,
       {"USERS.DAT"},
       "the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) and \"USERS.DAT\" are one file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    nightOver(dir);
    if (c.linked != nullptr) {
      ASSERT_EQ(::link(dir.file("USERS.DAT").c_str(), dir.file(c.linked).c_str()), 0);
    }
    const std::string users = TempDir::read(dir.file("USERS.DAT"));
    // As the board's user, who made the link: a run by root refuses a written file of two
    // names before it asks which.
    const bool windows = testing::programIsWindows();
    if (!windows) {
      testing::handToRunner(dir.path());
    }
    ProgramRun program{testing::undoBinary(), c.arguments, dir.path()};
    program.unprivileged = !windows;
    const auto refused = program.run();
    EXPECT_EQ(refused.exitStatus, 1) << refused.errors;
    EXPECT_NE(refused.errors.find(text("ratiomon-undo: " + c.cause)), std::string::npos)
        << refused.errors;
    EXPECT_TRUE(TempDir::read(dir.file("USERS.DAT")) == users) << "nothing changed";
  }
}

TEST(UndoBinaryTest, ADryRunChangesNothing) {
  TempDir dir;
  nightOver(dir);
  const std::string users = TempDir::read(dir.file("USERS.DAT"));
  const std::string journal = TempDir::read(dir.file("RATIOMON.JNL"));
  const auto dry = run(dir, testing::undoBinary(), {"--dry-run"});
  EXPECT_EQ(dry.exitStatus, 0) << dry.errors;
  EXPECT_NE(dry.output.find("NIGHT OWL         PUT BACK RECORD: 2 "), std::string::npos)
      << dry.output;
  EXPECT_NE(dry.output.find("ratiomon-undo: would put back 4 records"), std::string::npos)
      << dry.output;
  EXPECT_TRUE(TempDir::read(dir.file("USERS.DAT")) == users);
  EXPECT_TRUE(TempDir::read(dir.file("RATIOMON.JNL")) == journal);
  for (const char* name : {"RATIOUND.LOG", "RATIOUND.JNL", "RATIOMND.LOG", "RATIOUNF.JNL"}) {
    EXPECT_FALSE(TempDir::exists(dir.file(name))) << name;
  }
}

// At boot, before the board starts: a night the power cut before its end mark, with a record
// torn on its way to the disk.
TEST(UndoBinaryTest, MendAtBootCompletesWhatACutLeft) {
  TempDir dir;
  nightOver(dir);
  const std::string after = TempDir::read(dir.file("USERS.DAT"));
  const std::string journal = TempDir::read(dir.file("RATIOMON.JNL"));
  TempDir::write(dir.file("RATIOMON.JNL"), journal.substr(0, journal.size() - 14));
  std::string torn = after;
  const std::size_t security = R + RecordLayout::of(RecordField::security).offset;
  torn[security] = board()[security];
  TempDir::write(dir.file("USERS.DAT"), torn);
  const auto mended = run(dir, testing::undoBinary(), {"--mend"});
  EXPECT_EQ(mended.exitStatus, 3);
  EXPECT_NE(mended.errors.find(text("ratiomon-undo: record 2 (\"NIGHT OWL       \") was left "
                                    "part written: it was mended to security 10")),
            std::string::npos)
      << mended.errors;
  EXPECT_TRUE(TempDir::read(dir.file("USERS.DAT")) == after);
  EXPECT_NE(TempDir::read(dir.file("RATIOMND.LOG")).find("NIGHT OWL           MENDED RECORD: 2"),
            std::string::npos);
  const auto again = run(dir, testing::undoBinary(), {"--mend"});
  EXPECT_EQ(again.exitStatus, 0) << again.errors;
  EXPECT_NE(again.output.find("no journal in this folder was left unfinished"), std::string::npos);
}

TEST(UndoBinaryTest, ItsCommandLine) {
  TempDir dir;
  nightOver(dir);
  const std::string users = TempDir::read(dir.file("USERS.DAT"));
  const auto help = run(dir, testing::undoBinary(), {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.output.find(text("usage: ratiomon-undo [--mend] [--dry-run] [JOURNAL]\n")),
            std::string::npos)
      << help.output;
  const auto version = run(dir, testing::undoBinary(), {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.output.find("ratiomon-undo "), 0u);
  // An answer that cannot be written is no answer: a failure.
  for (const char* question : {"--help", "--version"}) {
    ProgramRun full{testing::undoBinary(), {question}, dir.path()};
    full.outputFile = "/dev/full";
    EXPECT_EQ(full.run().exitStatus, 1) << question << " on a full device";
  }
  for (const std::vector<std::string>& wrong : {std::vector<std::string>{"--mend", "RATIOMON.JNL"},
                                                {"-x"},
                                                {"A.JNL", "B.JNL"},
                                                {"--dry-run", "--dry-run"}}) {
    const auto refused = run(dir, testing::undoBinary(), wrong);
    EXPECT_EQ(refused.exitStatus, 2) << wrong.front();
    EXPECT_NE(refused.errors.find("usage: ratiomon-undo"), std::string::npos);
  }
  EXPECT_TRUE(TempDir::read(dir.file("USERS.DAT")) == users) << "nothing was done";
}

}  // namespace
}  // namespace ratiomon
