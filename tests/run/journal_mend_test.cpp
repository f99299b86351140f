// The mend of a journal left unfinished: records left part written are completed and named,
// records the board changed since are left alone and named as conflicts, and the journal is
// kept; a preview tells of the mend to come and changes nothing.

#include "run/journal_mend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/journal_codec.h"
#include "files/owned_fields.h"
#include "files/record_layout.h"
#include "run/checker_run.h"
#include "run/diagnosis/cause_text.h"
#include "run/preview_run.h"
#include "runtime/exit_status.h"
#include "runtime/trap_messages.h"
#include "support/board_builder.h"
#include "support/faulty_file_system.h"
#include "support/journal_bytes.h"
#include "support/run_harness.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::JournalBytes;
using testing::RunHarness;

const std::string kUsers = "USERS.DAT";
const std::string kJournal = JournalFile::kRunFileName;
const std::string kKept = JournalFile::kKeptFileName;
const std::string kMendLog = PutBackLog::kMendFileName;
constexpr std::size_t R = RecordLength;

const std::string kChanging =
    BoardBuilder::config(kUsers, "UPLOAD TO RAISE YOUR ACCESS", "10", "10", "20", "50");
// Rules that change no record, so that what a run leaves is what its mend did.
const std::string kQuiet = BoardBuilder::config(kUsers, "NOTE", "-1", "10", "-32768", "50");

std::string board(int records) {
  std::string bytes;
  for (int n = 1; n <= records; ++n) {
    bytes += BoardBuilder::bytes(BoardBuilder::record(
        {"LEECH " + std::to_string(n), 30 + n, 15, 0, 40 + n}, static_cast<unsigned>(n)));
  }
  return bytes;
}

// The folder a run finds: its configuration, the user file and the journal file `journal`.
void setUp(testing::MemoryFileSystem& files, const std::string& config, const std::string& users,
           const std::string& journalName, const std::string& journal) {
  files.put("RATIOMON.CFG", config);
  files.put(kUsers, users);
  files.put(journalName, journal);
}

// A night over `users` that every record changes: the file it leaves and its journal.
struct Night {
  std::string before;
  std::string after;
  std::string journal;
};

Night night(const std::string& users) {
  RunHarness harness;
  harness.files.put("RATIOMON.CFG", kChanging);
  harness.files.put(kUsers, users);
  EXPECT_EQ(harness.run(), ExitStatus::kGood);
  return {users, harness.files.get(kUsers), harness.files.get(kJournal)};
}

// The journal as a cut before its end mark leaves it.
std::string unfinished(const std::string& journal) {
  return journal.substr(0, journal.size() - JournalCodec::kEndLength);
}

std::string record(const std::string& users, int n) {
  return users.substr(static_cast<std::size_t>(n - 1) * R, R);
}

void putRecord(std::string& users, int n, const std::string& bytes) {
  users.replace(static_cast<std::size_t>(n - 1) * R, R, bytes);
}

// Record n of `before` with its owned bytes from `after` where `fromAfter` says so.
std::string mixed(const Night& night, int n, const std::vector<bool>& fromAfter) {
  std::string bytes = record(night.before, n);
  const std::string done = record(night.after, n);
  for (std::size_t i = 0; i < OwnedFields::kLength; ++i) {
    const std::size_t at = OwnedFields::recordOffset(i);
    bytes[at] = fromAfter[i] ? done[at] : bytes[at];
  }
  return bytes;
}

// The night's file as it was before, but for record n, whose first byte of security alone
// reached the disk: a write torn at a page boundary inside the field.
std::string tornAtSecurity(const Night& night, int n) {
  std::vector<bool> first(OwnedFields::kLength, false);
  first[0] = true;
  std::string users = night.before;
  putRecord(users, n, mixed(night, n, first));
  return users;
}

struct Mended {
  int status;
  std::vector<MendReport> mends;
  std::string users;
  std::string mendLog;
};

Mended nextRun(RunHarness& harness) {
  RunPlatform platform{harness.files,   harness.display, harness.keyboard,
                       harness.console, harness.clock,   harness.stop};
  CheckerRun run(platform);
  Mended mended{run.run(), run.mends(), harness.files.get(kUsers), ""};
  if (harness.files.exists(kMendLog)) {
    mended.mendLog = harness.files.get(kMendLog);
  }
  return mended;
}

TEST(JournalMendTest, PartWrittenRecordsAreCompletedAndChangedOnesLeftAlone) {
  const Night cut = night(board(8));
  std::string users = cut.before;
  std::vector<bool> tornAt(OwnedFields::kLength, false);
  // Record 3: a new security byte beside an old one, as a page boundary between them leaves it,
  // and the note half new.
  tornAt[0] = true;
  for (std::size_t i = 4; i < 24; ++i) {
    tornAt[i] = true;
  }
  std::vector<bool> prefix(OwnedFields::kLength, false);
  // Record 4: a write cut off after its first bytes, the expire security's among them.
  for (std::size_t i = 0; i < 4; ++i) {
    prefix[i] = true;
  }
  putRecord(users, 1, record(cut.after, 1));
  putRecord(users, 3, mixed(cut, 3, tornAt));
  putRecord(users, 4, mixed(cut, 4, prefix));
  // Record 5: the board gave the user security 77 since.
  std::string changed = record(cut.after, 5);
  changed[RecordLayout::of(RecordField::security).offset] = 77;
  putRecord(users, 5, changed);
  // Record 6: another user in the place.
  std::string other = record(cut.after, 6);
  other.replace(0, 8, "NEWCOMER");
  putRecord(users, 6, other);
  putRecord(users, 7, record(cut.after, 7));
  // Record 8: the board cut its file short.
  users.resize(7 * R);

  RunHarness harness;
  setUp(harness.files, kQuiet, users, kJournal, unfinished(cut.journal));
  const Mended mended = nextRun(harness);
  EXPECT_EQ(mended.status, ExitStatus::kGood);
  ASSERT_EQ(mended.mends.size(), 1u);
  const MendReport& report = mended.mends[0];
  EXPECT_EQ(report.journal, kJournal);
  EXPECT_EQ(report.mended, 2);
  EXPECT_EQ(report.complete, 2);
  EXPECT_EQ(report.unchanged, 1);
  EXPECT_EQ(report.conflicts, 3);
  std::vector<std::int32_t> named;
  for (const MendReport::Named& n : report.named) {
    named.push_back(n.entry.recordNumber);
  }
  EXPECT_EQ(named, (std::vector<std::int32_t>{3, 4, 5, 6, 8}));

  // The mended records hold the night's change and nothing else of theirs moved; the rest are
  // as the mend found them.
  for (int n : {3, 4}) {
    EXPECT_EQ(record(mended.users, n), record(cut.after, n)) << n;
  }
  for (int n : {1, 2, 5, 6, 7}) {
    EXPECT_EQ(record(mended.users, n), record(users, n)) << n;
  }
  EXPECT_EQ(mended.users.size(), 7 * R);

  const std::string& log = mended.mendLog;
  // A line of the mend's log: the first 16 bytes of the name, the kind, and the rest.
  const auto line = [](int n, const char* kind, const std::string& rest) {
    std::string name = "LEECH " + std::to_string(n);
    name.resize(16, ' ');
    return name + kind + " " + std::to_string(n) + "  OLDSEC: " + std::to_string(30 + n) +
           "  NEWSEC: 10 " + rest + "\r\n";
  };
  EXPECT_EQ(log.find("RATIOMND.LOG - KEST LEECH CHECKER MEND LOG FILE - RUN DATE: 07-04-1996\r\n"),
            0u)
      << log;
  for (const std::string& expected : {
           line(1, "  COMPLETE RECORD:", ""),
           line(2, " UNCHANGED RECORD:", ""),
           line(3, "    MENDED RECORD:", ""),
           line(4, "    MENDED RECORD:", ""),
           line(5, "* CONFLICT RECORD:", " NOWSEC: 77  NOWEXP: 10 "),
           line(6, "* CONFLICT RECORD:", " NOWSEC: 10  NOWEXP: 10  NOW: NEWCOMER        "),
           line(7, "  COMPLETE RECORD:", ""),
           line(8, "      GONE RECORD:", ""),
           std::string("TOTAL # OF RECORDS -------> 8 \r\n"),
           std::string("TOTAL # MENDED -----------> 2 \r\n"),
           std::string("TOTAL # OF CONFLICTS -----> 2 \r\n"),
           std::string("TOTAL # GONE FROM THE FILE> 1 \r\n"),
       }) {
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\nin\n" << log;
  }

  // The journal kept whole, marked mended; its file holds the new run's own now.
  const JournalBytes kept = JournalBytes::read(harness.files.get(kKept));
  ASSERT_EQ(kept.journals.size(), 1u);
  EXPECT_EQ(kept.defect, JournalDefect::none);
  EXPECT_EQ(kept.journals[0].entries.size(), 8u);
  ASSERT_TRUE(kept.journals[0].end);
  EXPECT_EQ(kept.journals[0].end->way, JournalEnd::Way::mended);
  const JournalBytes own = JournalBytes::read(harness.files.get(kJournal));
  ASSERT_EQ(own.journals.size(), 1u);
  EXPECT_TRUE(own.journals[0].entries.empty());
  EXPECT_EQ(own.journals[0].header.settings.minDownloads, -1.0f);

  // Nothing to mend the next time.
  EXPECT_TRUE(nextRun(harness).mends.empty());
  EXPECT_EQ(harness.files.get(kMendLog), log);
}

// The mend runs before the walk, so a run with the night's rules leaves the file as a night
// that was never cut off would have.
TEST(JournalMendTest, AfterTheMendTheWalkGoesOnAsEver) {
  const Night cut = night(board(5));
  std::string users = tornAtSecurity(cut, 3);
  putRecord(users, 2, record(cut.after, 2));
  RunHarness harness;
  setUp(harness.files, kChanging, users, kJournal, unfinished(cut.journal));
  const Mended mended = nextRun(harness);
  ASSERT_EQ(mended.mends.size(), 1u);
  EXPECT_EQ(mended.mends[0].mended, 1);
  EXPECT_EQ(mended.users, cut.after);
}

// What a run would meet is told by the preview, with the status of a warning, and nothing is
// written: not the records, not the mend's log, not the kept journal.
TEST(JournalMendTest, APreviewTellsOfTheMendToComeAndChangesNothing) {
  const Night cut = night(board(4));
  const std::string users = tornAtSecurity(cut, 2);
  testing::MemoryFileSystem files;
  files.put("RATIOMON.CFG", kChanging);
  files.put(kUsers, users);
  files.put(kJournal, unfinished(cut.journal));
  RunHarness::FixedClock clock;
  std::string errors;
  const int status = runPreview(
      files, clock, [&files] { return files.createOutput("standard output"); },
      [&errors](std::string_view text) { errors += text; }, HostConventions{},
      [](RunDiagnosis&) {});
  EXPECT_EQ(status, ExitStatus::kWarned);
  EXPECT_NE(errors.find("ratiomon-preview: warning: RATIOMON.JNL holds the journal of a run that "
                        "did not finish"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("a run would first mend the 4 records it names: 1 would be mended"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("ratiomon-preview: record 2 (\"LEECH 2         \") was left part "
                        "written: a run would mend it to security 10"),
            std::string::npos)
      << errors;
  EXPECT_EQ(files.get(kUsers), users);
  EXPECT_EQ(files.get(kJournal), unfinished(cut.journal));
  EXPECT_FALSE(files.exists(kMendLog));
  EXPECT_FALSE(files.exists(kKept));
}

// An undo's journal, which no run replaces, is marked mended in its own file as well, so that
// it is never mended twice.
TEST(JournalMendTest, AnUnfinishedUndoJournalIsMendedAndMarkedInPlace) {
  const Night cut = night(board(3));
  // An undo puts the night's before bytes back: its entries go the other way.
  JournalBytes::Journal undo = JournalBytes::read(cut.journal).journals.at(0);
  undo.header.kind = JournalHeader::Kind::undo;
  undo.header.undoneJournal = kJournal;
  std::string bytes = JournalCodec::header(undo.header);
  const std::uint32_t seal =
      JournalCodec::sealOf({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  for (std::uint32_t i = 0; i < undo.entries.size(); ++i) {
    JournalEntry entry = undo.entries[i];
    std::swap(entry.before, entry.after);
    bytes += JournalCodec::entry(seal, i, entry);
  }
  // Record 1 put back, record 2 torn on its way back, record 3 not reached.
  std::vector<bool> half(OwnedFields::kLength, false);
  half[2] = true;
  std::string users = cut.after;
  putRecord(users, 1, record(cut.before, 1));
  std::string torn = record(cut.after, 2);
  for (std::size_t i = 0; i < 3; ++i) {
    torn[OwnedFields::recordOffset(i)] = record(cut.before, 2)[OwnedFields::recordOffset(i)];
  }
  putRecord(users, 2, torn);
  RunHarness harness;
  setUp(harness.files, kQuiet, users, JournalFile::kUndoFileName, bytes);
  const Mended mended = nextRun(harness);
  ASSERT_EQ(mended.mends.size(), 1u);
  EXPECT_EQ(mended.mends[0].journal, JournalFile::kUndoFileName);
  EXPECT_EQ(mended.mends[0].mended, 1);
  EXPECT_EQ(mended.mends[0].complete, 1);
  EXPECT_EQ(mended.mends[0].unchanged, 1);
  EXPECT_EQ(record(mended.users, 2), record(cut.before, 2));
  const JournalBytes marked = JournalBytes::read(harness.files.get(JournalFile::kUndoFileName));
  ASSERT_EQ(marked.journals.size(), 1u);
  ASSERT_TRUE(marked.journals[0].end);
  EXPECT_EQ(marked.journals[0].end->way, JournalEnd::Way::mended);
  EXPECT_EQ(harness.files.get(JournalFile::kUndoFileName),
            harness.files.get(kKept).substr(harness.files.get(kKept).size() -
                                            harness.files.get(JournalFile::kUndoFileName).size()));
  EXPECT_TRUE(nextRun(harness).mends.empty());
}

// What a cut leaves before any entry was durable needs no mend, and is told of by nobody.
TEST(JournalMendTest, AJournalCutBeforeItsFirstEntryNeedsNoMend) {
  const Night cut = night(board(3));
  const std::size_t header =
      JournalCodec::header(JournalBytes::read(cut.journal).journals[0].header).size();
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"an empty file", ""},
      {"part of a header", cut.journal.substr(0, header / 2)},
      {"a header alone", cut.journal.substr(0, header)},
      {"a header and part of an entry", cut.journal.substr(0, header + 50)},
      {"a page that never reached the disk", std::string(4096, '\0')},
      {"a finished journal", cut.journal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunHarness harness;
    setUp(harness.files, kQuiet, cut.after, kJournal, c.bytes);
    const Mended mended = nextRun(harness);
    EXPECT_EQ(mended.status, ExitStatus::kGood);
    EXPECT_TRUE(mended.mends.empty());
    EXPECT_FALSE(harness.files.exists(kMendLog));
    EXPECT_FALSE(harness.files.exists(kKept));
  }
}

// A journal that cannot be read from its start is told of; one over another user file, or of a
// later format, stops the run before anything is changed, with the cause.
TEST(JournalMendTest, WhatCannotBeMendedIsToldOrRefused) {
  const Night cut = night(board(3));
  std::string damaged = unfinished(cut.journal);
  damaged[30] = static_cast<char>(damaged[30] ^ 0x40);
  std::string later = unfinished(cut.journal);
  later[9] = 2;
  struct Case {
    const char* what;
    std::string config;
    std::string journal;
    int status;
    std::string cause;
  };
  const Case cases[] = {
      {"a damaged header", kQuiet, damaged, ExitStatus::kGood,
       "RATIOMON.JNL could not be read (its first bytes are damaged)"},
      {"another user file", BoardBuilder::config("OTHER.DAT", "N", "-1", "10", "-32768", "50"),
       unfinished(cut.journal), ExitStatus::kFailed,
       "RATIOMON.JNL holds an unfinished journal over the user file \"USERS.DAT\", but the user "
       "file \"OTHER.DAT\" (line 1 of RATIOMON.CFG) is another"},
      {"a later format", kQuiet, later, ExitStatus::kFailed,
       "RATIOMON.JNL was written by a later ratiomon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunHarness harness;
    setUp(harness.files, c.config, cut.before, kJournal, c.journal);
    harness.files.put("OTHER.DAT", cut.before);
    harness.files.put("RATIOMON.LOG", "last night's log\r\n");
    RunPlatform platform{harness.files,   harness.display, harness.keyboard,
                         harness.console, harness.clock,   harness.stop};
    CheckerRun run(platform);
    EXPECT_EQ(run.run(), c.status);
    std::string told;
    for (const MendReport& mend : run.mends()) {
      for (const std::string& line : CauseText::mend(mend, CauseText::Teller::run)) {
        told += line + "\n";
      }
    }
    if (run.trapFired()) {
      told += CauseText::failure(run.diagnosis(), CauseText::Teller::run, HostConventions{});
      EXPECT_EQ(harness.files.get("RATIOMON.LOG"), "last night's log\r\n");
      EXPECT_EQ(harness.files.get(kJournal), c.journal);
    }
    EXPECT_NE(told.find(c.cause), std::string::npos) << told;
    EXPECT_EQ(harness.files.get(kUsers), cut.before);
  }
}

// A mend cut off after it kept the journal, before the run replaced it: the next run mends
// again, finds every record done, and does not keep the journal a second time.
TEST(JournalMendTest, AMendDoneTwiceKeepsTheJournalOnce) {
  const Night cut = night(board(4));
  const std::string users = tornAtSecurity(cut, 1);
  RunHarness harness;
  setUp(harness.files, kQuiet, users, kJournal, unfinished(cut.journal));
  {
    testing::FaultyFileSystem counting(harness.files, {});
    RunHarness probe;
    setUp(probe.files, kQuiet, users, kJournal, unfinished(cut.journal));
    testing::FaultyFileSystem calls(probe.files, {});
    probe.run(calls);
    long replace = 0;
    for (std::size_t i = 0; i < calls.calls().size() && replace == 0; ++i) {
      const auto& call = calls.calls()[i];
      replace = call.operation == testing::FaultyFileSystem::Operation::createOutput &&
                        call.path == kJournal
                    ? static_cast<long>(i) + 1
                    : 0;
    }
    ASSERT_GT(replace, 0);
    testing::FaultyFileSystem failing(harness.files, {replace, FailureKind::deviceIo});
    EXPECT_EQ(harness.run(failing), ExitStatus::kFailed);
  }
  const std::string keptOnce = harness.files.get(kKept);
  EXPECT_EQ(harness.files.get(kJournal), unfinished(cut.journal));
  const Mended again = nextRun(harness);
  ASSERT_EQ(again.mends.size(), 1u);
  EXPECT_EQ(again.mends[0].mended, 0);
  EXPECT_EQ(again.mends[0].complete, 1);
  EXPECT_EQ(harness.files.get(kKept), keptOnce);
}

}  // namespace
}  // namespace ratiomon
