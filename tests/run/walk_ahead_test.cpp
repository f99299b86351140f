// The journal rule, kept by judging ahead: no record is written back before a durable entry of
// the journal names its change, the walk's visible order stays one record at a time, and a
// night of changes costs one journal sync for every 256 of them.

#include "run/walk_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "files/owned_fields.h"
#include "files/record_layout.h"
#include "run/checker_run.h"
#include "runtime/exit_status.h"
#include "runtime/trap_messages.h"
#include "support/board_builder.h"
#include "support/faulty_file_system.h"
#include "support/journal_bytes.h"
#include "support/run_harness.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::FaultyFileSystem;
using testing::JournalBytes;
using testing::RunHarness;
using Operation = FaultyFileSystem::Operation;

const std::string kUsers = "USERS.DAT";
const std::string kJournal = JournalFile::kRunFileName;

// A board of `records` users, of whom those `changed` picks are leeches the rules put down
// (every other one of them raised again, for both kinds of change); the rest are exempt.
template <typename Pick>
std::string board(int records, Pick changed) {
  std::string bytes;
  for (int n = 1; n <= records; ++n) {
    const std::string name = "USER " + std::to_string(n);
    const BoardBuilder::User user = !changed(n)  ? BoardBuilder::User{name, 255, 9, 9}
                                    : n % 2 == 0 ? BoardBuilder::User{name, 30, 15, 0}
                                                 : BoardBuilder::User{name, 5, 15, 3};
    bytes += BoardBuilder::bytes(BoardBuilder::record(user, static_cast<unsigned>(n)));
  }
  return bytes;
}

void setUp(RunHarness& harness, const std::string& users, std::string restoreLevel = "20") {
  harness.files.put("RATIOMON.CFG", BoardBuilder::config(kUsers, "UPLOAD TO RAISE YOUR ACCESS",
                                                         "10", "10", restoreLevel, "50"));
  harness.files.put(kUsers, users);
}

struct Watched {
  int status = -1;
  std::vector<FaultyFileSystem::Call> calls;
  int journalSyncs = 0;  // syncs and the close, which syncs
  std::string problem;   // the first write-back that broke the rule
  int writes = 0;
};

// A run whose every write-back is checked against the journal as it stands then: in memory, a
// journal's bytes are there once synced.
Watched watchedRun(RunHarness& harness) {
  FaultyFileSystem files(harness.files, {});
  Watched watched;
  // The records the journal names as it stands, read again only when it has grown.
  std::size_t journalRead = 0;
  std::vector<bool> named;
  files.onCall = [&](const FaultyFileSystem::Call& call) {
    if (call.path == kJournal &&
        (call.operation == Operation::syncOutput || call.operation == Operation::closeOutput)) {
      ++watched.journalSyncs;
    }
    if (call.operation != Operation::writeAt || call.path != kUsers) {
      return;
    }
    ++watched.writes;
    const auto record = static_cast<std::size_t>(call.offset / RecordLength) + 1;
    const std::string& bytes = harness.files.get(kJournal);
    if (bytes.size() != journalRead) {
      journalRead = bytes.size();
      named.assign(named.size(), false);
      for (const auto& journal : JournalBytes::read(bytes).journals) {
        for (const JournalEntry& entry : journal.entries) {
          const auto n = static_cast<std::size_t>(entry.recordNumber);
          named.resize(std::max(named.size(), n + 1), false);
          named[n] = true;
        }
      }
    }
    if ((record >= named.size() || !named[record]) && watched.problem.empty()) {
      watched.problem = "record " + std::to_string(record) + " written before a durable entry";
    }
  };
  watched.status = harness.run(files);
  watched.calls = files.calls();
  return watched;
}

// Each changed record's entry holds what it held before and what it holds now.
void expectEntriesMatch(const std::string& before, const std::string& after,
                        const JournalBytes::Journal& journal) {
  for (const JournalEntry& entry : journal.entries) {
    const std::size_t at = static_cast<std::size_t>(entry.recordNumber - 1) * RecordLength;
    UserRecord was;
    UserRecord is;
    std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(at), RecordLength,
                was.bytes().begin());
    std::copy_n(after.begin() + static_cast<std::ptrdiff_t>(at), RecordLength, is.bytes().begin());
    EXPECT_EQ(OwnedFields::of(was.bytes()), entry.before) << entry.recordNumber;
    EXPECT_EQ(OwnedFields::of(is.bytes()), entry.after) << entry.recordNumber;
    EXPECT_TRUE(std::equal(entry.name.begin(), entry.name.end(), was.bytes().begin()));
  }
}

// A board of so many records, of which those `changed` picks change.
struct Case {
  const char* what;
  int records;
  bool (*changed)(int);
};

TEST(WalkAheadTest, NoRecordIsWrittenBackBeforeADurableEntryNamesIt) {
  const Case cases[] = {
      {"every record", 700, [](int) { return true; }},
      {"every tenth", 3000, [](int n) { return n % 10 == 0; }},
      {"one far from the next", 9000, [](int n) { return n == 2 || n == 8500; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunHarness harness;
    const std::string before = board(c.records, c.changed);
    setUp(harness, before);
    const Watched watched = watchedRun(harness);
    EXPECT_EQ(watched.status, ExitStatus::kGood);
    EXPECT_EQ(watched.problem, "");
    const JournalBytes journal = JournalBytes::read(harness.files.get(kJournal));
    ASSERT_EQ(journal.journals.size(), 1u);
    EXPECT_EQ(journal.defect, JournalDefect::none);
    int changes = 0;
    for (int n = 1; n <= c.records; ++n) {
      changes += c.changed(n) ? 1 : 0;
    }
    EXPECT_EQ(watched.writes, changes);
    ASSERT_EQ(journal.journals[0].entries.size(), static_cast<std::size_t>(changes));
    ASSERT_TRUE(journal.journals[0].end);
    EXPECT_EQ(journal.journals[0].end->carriedOut, static_cast<std::uint32_t>(changes));
    EXPECT_EQ(journal.journals[0].end->way, JournalEnd::Way::finished);
    expectEntriesMatch(before, harness.files.get(kUsers), journal.journals[0]);
    EXPECT_EQ(journal.journals[0].header.settings.userFilePath, kUsers);
    EXPECT_EQ(journal.journals[0].header.userFileLength, static_cast<std::int64_t>(before.size()));
  }
}

// At most one journal sync per 256 changed records, or per 4096 records read ahead where the
// changes are fewer, and two more a run: the emptying of the last journal, and the end mark.
TEST(WalkAheadTest, ARunIsHeldToOneJournalSyncPer256Changes) {
  const Case cases[] = {
      {"no change", 5000, [](int) { return false; }},
      {"one change", 5000, [](int n) { return n == 4000; }},
      {"every record", 3000, [](int) { return true; }},
      {"every third", 6000, [](int n) { return n % 3 == 0; }},
      {"every tenth", 6000, [](int n) { return n % 10 == 1; }},
      {"two far apart", 12000, [](int n) { return n == 1 || n == 11000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunHarness harness;
    setUp(harness, board(c.records, c.changed));
    const Watched watched = watchedRun(harness);
    ASSERT_EQ(watched.status, ExitStatus::kGood);
    const int changes = watched.writes;
    const int budget = (changes + 255) / 256 + c.records / 4096 + 2;
    EXPECT_LE(watched.journalSyncs, budget) << changes << " changes";
    if (changes == 0) {
      EXPECT_EQ(watched.journalSyncs, 2) << "no entry, and no sync for one";
    }
  }
}

// Between two polls of the keyboard the walk does one record's work and no other's: its log
// line, then its write-back; the journal's writes and syncs come before the first record of
// their batch.
TEST(WalkAheadTest, TheWalkStillTakesOneRecordAtATime) {
  RunHarness harness;
  setUp(harness, board(600, [](int n) { return n % 2 == 0 || n < 40; }));
  std::vector<std::size_t> callsAtPoll;
  FaultyFileSystem files(harness.files, {});
  harness.keyboard.onPoll = [&] { callsAtPoll.push_back(files.calls().size()); };
  ASSERT_EQ(harness.run(files), ExitStatus::kGood);
  const auto& calls = files.calls();
  std::size_t from = 0;
  while (from < calls.size() && calls[from].operation != Operation::readAt) {
    ++from;
  }
  int record = 0;
  for (const std::size_t to : callsAtPoll) {
    ++record;
    SCOPED_TRACE("record " + std::to_string(record));
    std::vector<std::string> turn;
    bool journalAfterLog = false;
    for (std::size_t i = from; i < to; ++i) {
      const auto& call = calls[i];
      if (call.path == "RATIOMON.LOG" && call.operation == Operation::writeOutput) {
        turn.push_back("log");
      } else if (call.operation == Operation::writeAt) {
        turn.push_back("write " + std::to_string(call.offset / RecordLength + 1));
      } else if (call.path == kJournal && !turn.empty()) {
        journalAfterLog = true;
      }
    }
    const bool changes = record % 2 == 0 || record < 40;
    const std::vector<std::string> expected =
        changes ? std::vector<std::string>{"log", "write " + std::to_string(record)}
                : std::vector<std::string>{};
    EXPECT_EQ(turn, expected);
    EXPECT_FALSE(journalAfterLog);
    from = to;
  }
  EXPECT_EQ(record, 600);
}

// A level no field can hold ends the batch before its record: the records before it are walked
// and written, and its own turn logs and counts it and then fails, as a run without the journal
// always did. A read that fails ahead of its turn fails there too.
TEST(WalkAheadTest, AFailureMetAheadIsRaisedAtItsRecordsTurn) {
  // Leeches fit; an unleech would be raised to a level no field holds.
  std::string users;
  const BoardBuilder::User people[] = {
      {"A", 30, 15, 0}, {"B", 30, 15, 0}, {"C", 5, 1, 3}, {"D", 30, 15, 0}, {"E", 30, 15, 0}};
  users = BoardBuilder::board(people);
  {
    RunHarness harness;
    setUp(harness, users, "40000");
    EXPECT_EQ(harness.run(), ExitStatus::kFailed);
    const std::string& log = harness.files.get("RATIOMON.LOG");
    EXPECT_NE(log.find("C                * UNLEECH OLDSEC: 5 "), std::string::npos) << log;
    EXPECT_EQ(log.find("D                "), std::string::npos) << log;
    EXPECT_NE(log.find("TOTAL # OF UNLEECHES -----> 1 "), std::string::npos) << log;
    const JournalBytes journal = JournalBytes::read(harness.files.get(kJournal));
    ASSERT_EQ(journal.journals.size(), 1u);
    ASSERT_EQ(journal.journals[0].entries.size(), 2u);
    ASSERT_TRUE(journal.journals[0].end);
    EXPECT_EQ(journal.journals[0].end->carriedOut, 2u);
  }
  {
    // Record 4's read fails while record 1's turn reads ahead.
    RunHarness harness;
    setUp(harness, users);
    FaultyFileSystem counting(harness.files, {});
    ASSERT_EQ(harness.run(counting), ExitStatus::kGood);
    long readOf4 = 0;
    for (std::size_t i = 0; i < counting.calls().size() && readOf4 == 0; ++i) {
      const auto& call = counting.calls()[i];
      readOf4 = call.operation == Operation::readAt && call.offset == 3 * RecordLength
                    ? static_cast<long>(i) + 1
                    : 0;
    }
    RunHarness failing;
    setUp(failing, users);
    std::vector<std::size_t> callsAtPoll;
    FaultyFileSystem files(failing.files, {readOf4, FailureKind::pathFileAccess});
    failing.keyboard.onPoll = [&] { callsAtPoll.push_back(files.calls().size()); };
    EXPECT_EQ(failing.run(files), ExitStatus::kFailed);
    ASSERT_EQ(callsAtPoll.size(), 3u) << "records 1 to 3 are walked first";
    EXPECT_GT(callsAtPoll[0], static_cast<std::size_t>(readOf4)) << "it was read ahead";
    const std::string& log = failing.files.get("RATIOMON.LOG");
    EXPECT_NE(log.find("C                * UNLEECH"), std::string::npos) << log;
    EXPECT_EQ(log.find("D                "), std::string::npos) << log;
  }
}

// Each record is read and judged once, at its turn or ahead of it, and its turn carries out that
// judgement: a record whose level no field holds, which ends a batch, is held as it was read
// like the records before it, and is not read again at its turn.
TEST(WalkAheadTest, EachRecordIsReadOnce) {
  struct ReadCase {
    const char* what;
    int records;
    bool (*changed)(int);
    std::string restoreLevel;
    int status;
    int walked;  // the records whose turn came
  };
  const ReadCase cases[] = {
      {"every record", 700, [](int) { return true; }, "20", ExitStatus::kGood, 700},
      {"every tenth", 5000, [](int n) { return n % 10 == 0; }, "20", ExitStatus::kGood, 5000},
      // Record 2 begins a batch; record 3, raised to a level no field holds, ends it and fails.
      {"a level out of range in a batch", 20, [](int n) { return n >= 2; }, "40000",
       ExitStatus::kFailed, 3},
      {"a level out of range at the first change", 20, [](int n) { return n >= 3; }, "40000",
       ExitStatus::kFailed, 3},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    RunHarness harness;
    setUp(harness, board(c.records, c.changed), c.restoreLevel);
    FaultyFileSystem files(harness.files, {});
    int polls = 0;
    harness.keyboard.onPoll = [&] { ++polls; };
    EXPECT_EQ(harness.run(files), c.status);
    std::vector<int> reads(static_cast<std::size_t>(c.records) + 2, 0);
    for (const auto& call : files.calls()) {
      if (call.operation == Operation::readAt && call.path == kUsers) {
        ++reads[static_cast<std::size_t>(call.offset / RecordLength) + 1];
      }
    }
    EXPECT_EQ(polls, c.status == ExitStatus::kGood ? c.walked : c.walked - 1);
    for (int n = 1; n <= c.records; ++n) {
      const int read = reads[static_cast<std::size_t>(n)];
      if (n <= c.walked) {
        EXPECT_EQ(read, 1) << "record " << n;
      } else {
        EXPECT_LE(read, 1) << "record " << n << ", never reached";
      }
    }
  }
}

// A record's turn carries out what was judged when it was read ahead: the board's change to it
// in between is not judged again, and the walk logs and writes back exactly what it would have
// without that change, as its journal entry names it.
TEST(WalkAheadTest, ARecordIsCarriedOutAsJudgedWhenReadAhead) {
  const std::string before = board(10, [](int) { return true; });
  RunHarness clean;
  setUp(clean, before);
  ASSERT_EQ(clean.run(), ExitStatus::kGood);

  RunHarness harness;
  setUp(harness, before);
  FaultyFileSystem files(harness.files, {});
  // At record 1's write-back, when all ten were read ahead, the board makes record 6 its sysop.
  bool changed = false;
  files.onCall = [&](const FaultyFileSystem::Call& call) {
    if (changed || call.operation != Operation::writeAt || call.path != kUsers) {
      return;
    }
    changed = true;
    std::string users = harness.files.get(kUsers);
    users.replace(5 * RecordLength, RecordLength,
                  BoardBuilder::bytes(BoardBuilder::record({"USER 6", 255, 9, 9}, 6)));
    harness.files.put(kUsers, users);
  };
  ASSERT_EQ(harness.run(files), ExitStatus::kGood);
  ASSERT_TRUE(changed);
  const auto& calls = files.calls();
  const auto readOf6 = std::find_if(calls.begin(), calls.end(), [](const auto& call) {
    return call.operation == Operation::readAt && call.offset == 5 * RecordLength;
  });
  const auto firstWrite = std::find_if(calls.begin(), calls.end(), [](const auto& call) {
    return call.operation == Operation::writeAt;
  });
  ASSERT_LT(readOf6, firstWrite) << "record 6 was read ahead of the change";
  EXPECT_EQ(harness.files.get("RATIOMON.LOG"), clean.files.get("RATIOMON.LOG"));
  EXPECT_EQ(harness.files.get(kUsers), clean.files.get(kUsers));
  const JournalBytes journal = JournalBytes::read(harness.files.get(kJournal));
  ASSERT_EQ(journal.journals.size(), 1u);
  expectEntriesMatch(before, harness.files.get(kUsers), journal.journals[0]);
}

// Escape in the middle of a batch: the records after it were judged ahead and named in the
// journal, but never reached; the end mark counts only the changes carried out.
TEST(WalkAheadTest, EntriesOfRecordsNeverReachedAreIntentsNotCarriedOut) {
  RunHarness harness;
  const std::string before = board(50, [](int) { return true; });
  setUp(harness, before);
  harness.keyboard.keys.assign(9, "");
  harness.keyboard.keys.push_back("\x1b");
  EXPECT_EQ(harness.run(), ExitStatus::kGood);
  const JournalBytes journal = JournalBytes::read(harness.files.get(kJournal));
  ASSERT_EQ(journal.journals.size(), 1u);
  EXPECT_EQ(journal.journals[0].entries.size(), 50u);
  ASSERT_TRUE(journal.journals[0].end);
  EXPECT_EQ(journal.journals[0].end->carriedOut, 10u);
  const std::string& after = harness.files.get(kUsers);
  EXPECT_EQ(after.substr(10 * RecordLength), before.substr(10 * RecordLength));
}

}  // namespace
}  // namespace ratiomon
