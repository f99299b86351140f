/*
 * Runs RunLog on a file system held in memory with a clock of fixed date, and compares the files
 * it leaves byte for byte. A log is begun in one of two ways: open() starts it afresh at once,
 * while openInPlace(), lock(), keep() and begin() leave the found text alone until begin(), so
 * that an unfinished log can first be copied to the kept file. Entries and the summary follow, and
 * close() ends the log and gives up its lock. Other tests make a write, a close, a lock or a keep
 * fail and check what is left in the files and what a second try adds.
 */
#include "report/run_log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/failure.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/run_harness.h"

namespace ratiomon {
namespace {

const std::string kHeader =
    "RATIOMON.LOG - KEST LEECH CHECKER LOG FILE - RUN DATE: 07-04-1996\r\n"
    "-----------------------------------------------------------------\r\n"
    "\r\n";

// The arguments bring their own spaces: a count is passed as " 5 ", with the sign's place before
// it and a space behind, and the leeches as " 2 ( 40 %)", with nothing behind the bracket. The
// last line has a single line end and no empty line after it.
std::string summary(const char* users, const char* leeches, const char* newLeeches,
                    const char* unleeches) {
  return std::string("-----------------------------------------------------------------\r\n\r\n") +
         "TOTAL # OF USERS --------->" + users + "\r\n\r\n" + "TOTAL # OF LEECHES ------->" +
         leeches + "\r\n\r\n" + "TOTAL # OF NEW LEECHES --->" + newLeeches + "\r\n\r\n" +
         "TOTAL # OF UNLEECHES ----->" + unleeches + "\r\n";
}

// Gives a name of exactly 26 bytes, and would cut a longer one. Only the first 16 show in an
// entry: "NIGHT OWL" has 9 letters, so 7 of its 17 added spaces reach the log.
std::string padded(std::string name) {
  name.resize(26, ' ');
  return name;
}

// The log is built from the other two members, so they must stay declared before it: members are
// constructed in that order and destroyed in reverse.
struct LogFixture {
  testing::MemoryFileSystem files;
  testing::RunHarness::FixedClock clock;
  RunLog log{files, clock};
  std::string text() const { return files.get(RunLog::kFileName); }
};

TEST(RunLogTest, TheExampleRunByteForByte) {
  LogFixture f;
  f.log.open();
  f.log.writeEntry(EntryKind::leech, padded("NIGHT OWL"), 30, 10, 15, 0);
  f.log.writeEntry(EntryKind::unleech, padded("GREEN FROG"), 10, 20, 3, 2);
  f.log.writeEntry(EntryKind::leech, padded("OLD MILLER"), 10, 10, 40, 0);
  // The totals are users, leeches, new leeches and unleeches. They are written as handed in, not
  // counted from the entries; here 2 leeches of 5 users make 40 %.
  f.log.writeSummary(RunTotals{5, 2, 1, 1});
  f.log.close();
  // After the 16 bytes of the name, five spaces with LEECH and " * UNLEECH" are both ten bytes
  // wide, which keeps OLDSEC in the same column.
  EXPECT_EQ(f.text(),
            kHeader +
                "NIGHT OWL            LEECH OLDSEC: 30  NEWSEC: 10  #DL: 15  #UL: 0 \r\n"
                "GREEN FROG       * UNLEECH OLDSEC: 10  NEWSEC: 20  #DL: 3  #UL: 2 \r\n"
                "OLD MILLER           LEECH OLDSEC: 10  NEWSEC: 10  #DL: 40  #UL: 0 \r\n" +
                summary(" 5 ", " 2 ( 40 %)", " 1 ", " 1 "));
}

TEST(RunLogTest, TheDateHasLeadingZerosAndAFourDigitYear) {
  LogFixture f;
  f.clock.date = {12, 31, 2026};
  f.log.open();
  f.log.close();
  EXPECT_EQ(f.text().substr(0, 67),
            "RATIOMON.LOG - KEST LEECH CHECKER LOG FILE - RUN DATE: 12-31-2026\r\n");
  // The same RunLog is opened again after its close, and the clock is read anew, so the second
  // header carries the new date.
  f.clock.date = {7, 4, 996};
  f.log.open();
  f.log.close();
  // The title line is 65 characters and its line end, 67 bytes in all; the date fills the last ten
  // characters, from offset 55.
  EXPECT_EQ(f.text().substr(55, 10), "07-04-0996");
  // Two lines of 67 bytes and an empty one of 2. A second header added behind the first would
  // double this.
  EXPECT_EQ(f.text().size(), 67u + 67u + 2u);
}

TEST(RunLogTest, TheUserFieldIsItsFirstSixteenBytesAsStored) {
  LogFixture f;
  f.log.open();
  f.log.writeEntry(EntryKind::leech, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 30, 10, 15, 0);
  // The length is given because the zeros would otherwise end the string after the A. The field is
  // the A, 14 zeros and the 0xFF; the Z's lie beyond the sixteenth byte and are dropped. The minus
  // of -5 takes the place of the space before a positive number.
  f.log.writeEntry(EntryKind::unleech, std::string("A\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xFFZZZZ", 21), -5,
                   10.5f, 3, 2);
  f.log.close();
  EXPECT_EQ(f.text(),
            kHeader + "ABCDEFGHIJKLMNOP     LEECH OLDSEC: 30  NEWSEC: 10  #DL: 15  #UL: 0 \r\n" +
                std::string("A\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xFF", 16) +
                " * UNLEECH OLDSEC:-5  NEWSEC: 10.5  #DL: 3  #UL: 2 \r\n");
}

TEST(RunLogTest, PercentagesAreRoundedDown) {
  struct Case {
    RunTotals totals;
    const char* line5;
  };
  // Worked out: 7 of 120 is 5.83 and gives 5, and 2 of 3 is 66.67 and gives 66. With 5851 / 1170,
  // a little over 5 users, one leech is just under 20 % and gives 19.
  const Case cases[] = {
      {{120, 7, 0, 0}, " 7 ( 5 %)"},
      {{3, 1, 0, 0}, " 1 ( 33 %)"},
      {{3, 2, 0, 0}, " 2 ( 66 %)"},
      {{3, 3, 0, 0}, " 3 ( 100 %)"},
      {{5, 0, 0, 0}, " 0 ( 0 %)"},
      {{0, 0, 0, 0}, " 0 ( 0 %)"},  // an empty user file: nothing to relate
      {{5851.0f / 1170.0f, 1, 0, 0}, " 1 ( 19 %)"},
      // 1,560 bytes: 1.3333334 users. 100 / 1.3333334 lies just below 75 at double precision
      // and is 75 once rounded to single.
      {{static_cast<float>(1560.0L / 1170.0L), 1, 0, 0}, " 1 ( 74 %)"},
  };
  for (const Case& c : cases) {
    LogFixture f;
    f.log.open();
    f.log.writeSummary(c.totals);
    f.log.close();
    const std::string text = f.text();
    const std::string label = "TOTAL # OF LEECHES ------->";
    const std::size_t at = text.find(label) + label.size();
    EXPECT_EQ(text.substr(at, text.find("\r\n", at) - at), c.line5);
  }
}

TEST(RunLogTest, AFractionalUserCountIsWrittenWithItsFraction) {
  LogFixture f;
  f.log.open();
  f.log.writeSummary(RunTotals{5851.0f / 1170.0f, 0, 0, 0});
  f.log.close();
  EXPECT_EQ(f.text(), kHeader + summary(" 5.000854 ", " 0 ( 0 %)", " 0 ", " 0 "));
}

// No leeches of no users counts as 0 %, as among the percentages above, but one leech of no users
// has no percentage. The failure must come before any part of the summary is taken, because the
// close that follows still writes out whatever the log holds.
TEST(RunLogTest, LeechesWithNoUsersAreADivisionByZero) {
  LogFixture f;
  f.log.open();
  try {
    f.log.writeSummary(RunTotals{0, 1, 0, 0});
    ADD_FAILURE() << "the summary was written";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::divisionByZero);
  }
  f.log.close();
  EXPECT_EQ(f.text(), kHeader) << "no half-written summary";
}

TEST(RunLogTest, OpeningReplacesAnOldLog) {
  LogFixture f;
  f.files.put(RunLog::kFileName, "an older run's log\r\n");
  f.log.open();
  EXPECT_TRUE(f.log.isOpen());
  f.log.close();
  EXPECT_FALSE(f.log.isOpen());
  EXPECT_EQ(f.text(), kHeader);
}

}  // namespace
}  // namespace ratiomon

namespace ratiomon {
namespace {

TEST(RunLogTest, TheSummaryIsWrittenOnceWhateverTheRetries) {
  LogFixture f;
  // The disk is full for one attempt only. That attempt falls in the first close(), so
  // writeSummary() returns normally and the second close() succeeds.
  f.files.fillDisk(RunLog::kFileName, 1);
  f.log.open();
  f.log.writeSummary(RunTotals{5, 2, 1, 1});
  EXPECT_THROW(f.log.close(), Failure);
  EXPECT_TRUE(f.log.isOpen()) << "a failed close leaves the log open for another try";
  // A caller that repeats the whole step calls writeSummary() again; the log has the summary
  // already and must not add another.
  f.log.writeSummary(RunTotals{5, 2, 1, 1});
  f.log.close();
  EXPECT_EQ(f.text(), kHeader + summary(" 5 ", " 2 ( 40 %)", " 1 ", " 1 "));
}

// The write that carries the summary fails once, as on a disk full for a moment: the bytes
// are taken all the same, so the summary tried again after the trap adds nothing.
TEST(RunLogTest, ASummaryWhoseWriteFailsOnceIsInTheLogOnce) {
  // The log writes through the faulty file system, which passes its calls on to this one, so the
  // result is read here, beneath the fault.
  testing::MemoryFileSystem memory;
  // Calls: the log's creation, the header's write, the summary's write.
  testing::FaultyFileSystem files(memory, {3, FailureKind::diskFull});
  testing::RunHarness::FixedClock clock;
  RunLog log(files, clock);
  log.open();
  try {
    log.writeSummary(RunTotals{5, 2, 1, 1});
    ADD_FAILURE() << "the write did not fail";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::diskFull);
  }
  log.writeSummary(RunTotals{5, 2, 1, 1});
  log.close();
  EXPECT_EQ(memory.get(RunLog::kFileName), kHeader + summary(" 5 ", " 2 ( 40 %)", " 1 ", " 1 "));
}

// Ends inside the second entry's name, without a line end, so keeping it has to add one before
// another log can follow.
const std::string kKilled = kHeader +
                            "NIGHT OWL            LEECH OLDSEC: 30  NEWSEC: 10  #DL: 15  #UL: 0 "
                            "\r\n"
                            "OLD MIL";

// A killed run's log of a little over three pieces of the keep, every line numbered so that a
// byte out of place shows.
std::string bigKilled() {
  // The loop stops by size, at 3 * 65536 + 1000 = 197608 bytes or just over, so a copy in 64 KiB
  // pieces ends with a short fourth one.
  std::string log = kHeader;
  for (int line = 0; log.size() < 3 * 64 * 1024 + 1000; ++line) {
    log += "USER " + std::to_string(line) +
           "         LEECH OLDSEC: 30  NEWSEC: 10  #DL: 15  #UL: 0 \r\n";
  }
  return log + "OLD MIL";
}

// The byte is sure to differ, since an X becomes a Y and anything else an X. The position must lie
// inside the text; 100000 falls in the second 64 KiB, behind a first piece that still matches.
std::string changedAt(std::string text, std::size_t at) {
  text[at] = text[at] == 'X' ? 'Y' : 'X';
  return text;
}

// The log found in place is kept, added to RATIOUNF.LOG, only when its run left entries and no
// summary; whatever it was, it is then emptied for this run's header.
TEST(RunLogTest, OnlyAnUnfinishedLogIsKeptBeforeItIsEmptied) {
  const std::string finished = kHeader + summary(" 5 ", " 2 ( 40 %)", " 1 ", " 1 ");
  // An empty optional stands for a file that does not exist: before the run in found and
  // keptBefore, after it in keptAfter.
  const struct {
    const char* what;
    std::optional<std::string> found;
    std::optional<std::string> keptBefore;
    RunLog::Kept kept;
    std::optional<std::string> keptAfter;
  } cases[] = {
      {"no log", std::nullopt, std::nullopt, RunLog::Kept::no, std::nullopt},
      {"a finished log", finished, std::nullopt, RunLog::Kept::no, std::nullopt},
      {"a header alone", kHeader, std::nullopt, RunLog::Kept::no, std::nullopt},
      {"a killed run's log, a line end added", kKilled, std::nullopt, RunLog::Kept::added,
       kKilled + "\r\n"},
      {"a second killed run's, behind the first", kKilled + "\r\n", "FIRST\r\n",
       RunLog::Kept::added, "FIRST\r\n" + kKilled + "\r\n"},
      {"a finished log beside a kept one", finished, "FIRST\r\n", RunLog::Kept::no, "FIRST\r\n"},
      // A run whose emptying failed after it kept the log left both; the log is not kept twice.
      {"a killed run's log kept already", kKilled, "FIRST\r\n" + kKilled + "\r\n",
       RunLog::Kept::foundKept, "FIRST\r\n" + kKilled + "\r\n"},
      {"a killed run's log kept already, its line end its own", kKilled + "\r\n", kKilled + "\r\n",
       RunLog::Kept::foundKept, kKilled + "\r\n"},
      {"only the end of it kept before", kKilled, kKilled.substr(10) + "\r\n", RunLog::Kept::added,
       kKilled.substr(10) + "\r\n" + kKilled + "\r\n"},
      {"kept before without the line end added", kKilled, kKilled, RunLog::Kept::added,
       kKilled + kKilled + "\r\n"},
      // Copied and compared in pieces of 64 KiB: every byte of every piece where it stood.
      {"a killed run's log of several pieces", bigKilled(), std::nullopt, RunLog::Kept::added,
       bigKilled() + "\r\n"},
      {"a killed run's log of several pieces kept already", bigKilled(), bigKilled() + "\r\n",
       RunLog::Kept::foundKept, bigKilled() + "\r\n"},
      {"a log of several pieces kept before with one byte changed", bigKilled(),
       changedAt(bigKilled() + "\r\n", 100000), RunLog::Kept::added,
       changedAt(bigKilled() + "\r\n", 100000) + bigKilled() + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogFixture f;
    if (c.found) {
      f.files.put(RunLog::kFileName, *c.found);
    }
    if (c.keptBefore) {
      f.files.put(RunLog::kKeptFileName, *c.keptBefore);
    }
    // The order matters: the lock is taken before the log is judged and copied, and keep() comes
    // before begin(), which empties the log.
    f.log.openInPlace();
    EXPECT_TRUE(f.log.lock());
    EXPECT_TRUE(f.files.locked(RunLog::kFileName));
    // A log counts as kept already only if the kept file ends with all of it and a line end. A
    // matching tail that lacks the log's first 10 bytes, or a whole copy without the line end,
    // does not count, and the log is added again.
    EXPECT_EQ(f.log.keep(), c.kept);
    EXPECT_EQ(f.text(), c.found.value_or("")) << "not emptied before it is kept";
    f.log.begin();
    f.log.close();
    EXPECT_EQ(f.text(), kHeader);
    EXPECT_FALSE(f.files.locked(RunLog::kFileName)) << "the lock goes with the log";
    if (c.keptAfter) {
      EXPECT_EQ(f.files.get(RunLog::kKeptFileName), *c.keptAfter);
      // The kept file is closed once when a log was added to it, and not at all when keep() left
      // it as it stood.
      EXPECT_EQ(f.files.counts(RunLog::kKeptFileName).closes, c.kept == RunLog::Kept::added ? 1 : 0)
          << "made durable";
    } else {
      // With nothing to keep, not even an empty kept file may appear.
      EXPECT_FALSE(f.files.exists(RunLog::kKeptFileName));
    }
  }
}

// A log another run holds is neither kept nor emptied; one on a file system without locks is
// used unlocked, and lock() says so.
TEST(RunLogTest, ALockHeldElsewhereRefusesTheLogAndNoLocksAreSaid) {
  LogFixture held;
  held.files.put(RunLog::kFileName, kKilled);
  held.files.holdLock(RunLog::kFileName, "another run holds its lock (process 42)");
  held.log.openInPlace();
  try {
    held.log.lock();
    ADD_FAILURE() << "the lock was taken";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::permissionDenied);
    EXPECT_EQ(failure.reason(), "another run holds its lock (process 42)");
  }
  // keep() and begin() were not reached, so this shows that openInPlace() and the refused lock()
  // alone change nothing.
  EXPECT_EQ(held.text(), kKilled);
  EXPECT_FALSE(held.files.exists(RunLog::kKeptFileName));

  LogFixture lockless;
  lockless.files.withoutLocks(RunLog::kFileName);
  lockless.log.openInPlace();
  // The lack of locks is an answer, not a failure: lock() returns false and the run goes on to
  // begin() as usual.
  EXPECT_FALSE(lockless.log.lock());
  lockless.log.begin();
  lockless.log.close();
  EXPECT_EQ(lockless.text(), kHeader);
}

// Keeping that fails leaves the log as it was, for the next run to keep.
TEST(RunLogTest, AKeepThatFailsLeavesTheLogAsItWas) {
  LogFixture f;
  f.files.put(RunLog::kFileName, kKilled);
  // Only the kept file's disk is full, so opening and locking the log still work and the failure
  // comes from keep().
  f.files.fillDisk(RunLog::kKeptFileName);
  f.log.openInPlace();
  ASSERT_TRUE(f.log.lock());
  try {
    f.log.keep();
    ADD_FAILURE() << "the keep did not fail";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::diskFull);
  }
  // Lets go of the log without begin(): the lock is released and the killed run's text stays in
  // place.
  f.log.abandon();
  EXPECT_EQ(f.text(), kKilled);
  EXPECT_FALSE(f.files.locked(RunLog::kFileName));
}

}  // namespace
}  // namespace ratiomon
