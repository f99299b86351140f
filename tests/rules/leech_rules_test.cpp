/*
 * Runs single user records through the leech rules and checks the verdict, working values, status
 * note, totals and log lines. A helper builds a record, decodes it, has it judged and applied, and
 * gathers the results with the log's header removed. The tests feed it tables and single cases
 * around the limits where a verdict changes. The last test stores the levels back itself and
 * compares the record with the fields worked out beforehand.
 */
#include "rules/leech_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/failure.h"

#include "support/board_builder.h"
#include "support/memory_file_system.h"
#include "support/run_harness.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;

const std::string kNote = "UPLOAD TO RAISE YOUR ACCESS";
// The note has 27 characters, so 13 blanks fill the field's 40 bytes. This constant is built from
// the one above and has to stay below it.
const std::string kPaddedNote = kNote + std::string(13, ' ');
const std::string kBlankNote(40, ' ');

// The defaults leave gaps between the levels (10, 20, 50), so a case can put a user on either side
// of one limit without touching another.
LeechSettings settings(float minDownloads = 10, float leechLevel = 10, float restoreLevel = 20,
                       float exemptLevel = 50) {
  return LeechSettings{"USERS.DAT", kNote, minDownloads, leechLevel, restoreLevel, exemptLevel};
}

// One record through the rules, with the log in memory.
struct Judged {
  bool updated;
  // These are the working values as apply left them, not decoded again from the record, so a
  // fractional level is still visible here.
  RecordValues values;
  // Read from the record's own bytes: apply writes the note there directly, while the two security
  // levels wait for a later store.
  std::string note;
  RunTotals totals;
  std::string log;  // the entry lines only
};

Judged judge(const BoardBuilder::User& user, const LeechSettings& rules) {
  testing::MemoryFileSystem files;
  testing::RunHarness::FixedClock clock;
  RunLog log(files, clock);
  log.open();
  UserRecord record = BoardBuilder::record(user);
  RecordValues values = record.decode();
  RunTotals totals;
  // The verdict is reached before apply changes the values, so it rests on the security the user
  // came with.
  const bool updated =
      LeechRules::apply(LeechRules::judge(values, rules), record, values, rules, totals, log);
  log.close();
  const std::string& text = files.get(RunLog::kFileName);
  // The header ends at its first empty line. Skipping those four characters leaves an empty string
  // when no entry was written, which the "none" cases compare against.
  const std::size_t header = text.find("\r\n\r\n") + 4;
  return {updated, values, std::string(record.fieldBytes(RecordField::statusNote)), totals,
          text.substr(header)};
}

TEST(LeechRulesTest, WorkedCases) {
  enum Outcome { none, leech, unleech };
  struct Case {
    const char* what;
    int security, downloads, uploads;
    LeechSettings rules;
    Outcome outcome;
    float securityAfter, expireAfter;
    // A leech counts as new only when the old security was above the leech level: with level 10,
    // 30 gives 1, while 10 and 5 give 0.
    float leeches, newLeeches, unleeches;
  };
  const int kExpire = 77;  // what the record held before, to see "unchanged"
  // A leech has zero uploads, at least the minimum downloads and a security below the exempt
  // level. An unleech has uploads above zero and a security below both the restore and the exempt
  // level. With both levels at 10, a user at 10 is not below the restore level, so nothing
  // happens.
  const Case cases[] = {
      {"leech, new", 30, 15, 0, settings(), leech, 10, 10, 1, 1, 0},
      {"leech, not new", 10, 15, 0, settings(), leech, 10, 10, 1, 0, 0},
      {"leech, raised", 5, 15, 0, settings(), leech, 10, 10, 1, 0, 0},
      {"downloads equal to the minimum", 30, 10, 0, settings(), leech, 10, 10, 1, 1, 0},
      {"too few downloads", 30, 9, 0, settings(), none, 30, kExpire, 0, 0, 0},
      {"exempt", 50, 99, 0, settings(), none, 50, kExpire, 0, 0, 0},
      {"just below exempt", 49, 99, 0, settings(), leech, 10, 10, 1, 1, 0},
      {"unleech", 10, 15, 3, settings(), unleech, 20, 10, 0, 0, 1},
      {"unleech, never a leech", 5, 0, 1, settings(), unleech, 20, 10, 0, 0, 1},
      {"not below the restore level", 20, 0, 1, settings(), none, 20, kExpire, 0, 0, 0},
      {"negative uploads", 30, 15, -2, settings(), none, 30, kExpire, 0, 0, 0},
      {"negative downloads", 30, -5, 0, settings(), none, 30, kExpire, 0, 0, 0},
      {"leech rule off", 30, 15, 0, settings(-1), none, 30, kExpire, 0, 0, 0},
      {"minimum of zero", 30, 0, 0, settings(0), leech, 10, 10, 1, 1, 0},
      {"restore above exempt", 49, 0, 1, settings(10, 10, 60), unleech, 60, 10, 0, 0, 1},
      {"exempt uploader", 50, 0, 1, settings(10, 10, 60), none, 50, kExpire, 0, 0, 0},
      {"restore at the leech level", 10, 15, 3, settings(10, 10, 10), none, 10, kExpire, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The user's values go by position: name, security, downloads, uploads, expire security.
    const Judged judged =
        judge({"NIGHT OWL", c.security, c.downloads, c.uploads, kExpire}, c.rules);
    EXPECT_EQ(judged.updated, c.outcome != none);
    EXPECT_EQ(judged.values.security, c.securityAfter);
    EXPECT_EQ(judged.values.expireSecurity, c.expireAfter);
    EXPECT_EQ(judged.totals.leechCount, c.leeches);
    EXPECT_EQ(judged.totals.newLeechCount, c.newLeeches);
    EXPECT_EQ(judged.totals.unleechCount, c.unleeches);
    EXPECT_EQ(judged.totals.userCount, 0.0f) << "the rules never touch the user count";
    switch (c.outcome) {
      case none:
        // The expected note comes from a record built with the name alone, so this relies on the
        // builder giving the same note whatever the other values are.
        EXPECT_EQ(
            judged.note,
            std::string(BoardBuilder::record({"NIGHT OWL"}).fieldBytes(RecordField::statusNote)));
        EXPECT_EQ(judged.log, "");
        break;
      case leech:
        EXPECT_EQ(judged.note, kPaddedNote);
        // Both labels are 18 characters wide, the marker and the longer word taking up blanks, so
        // the columns after them line up.
        EXPECT_NE(judged.log.find("     LEECH OLDSEC:"), std::string::npos) << judged.log;
        break;
      case unleech:
        EXPECT_EQ(judged.note, kBlankNote);
        EXPECT_NE(judged.log.find(" * UNLEECH OLDSEC:"), std::string::npos) << judged.log;
        break;
    }
  }
}

// The 26-character name takes 16 columns in the line. A number has a leading blank that a minus
// sign replaces, hence ": 30" but ":-5", and one blank after it, even at the line's end.
TEST(LeechRulesTest, EntryLinesCarryTheOldSecurityAndTheUnroundedLevel) {
  std::string name = "NIGHT OWL";
  name.resize(26, ' ');
  EXPECT_EQ(judge({name, 30, 15, 0}, settings(10, 10.5f)).log,
            "NIGHT OWL            LEECH OLDSEC: 30  NEWSEC: 10.5  #DL: 15  #UL: 0 \r\n");
  EXPECT_EQ(judge({name, -5, 15, 3}, settings()).log,
            "NIGHT OWL        * UNLEECH OLDSEC:-5  NEWSEC: 20  #DL: 15  #UL: 3 \r\n");
}

TEST(LeechRulesTest, FractionalSettingsAreComparedUnrounded) {
  // 10 is below 10.5, so a user stored at 10 by an earlier run is not new again.
  EXPECT_EQ(judge({"A", 10, 15, 0}, settings(10, 10.5f)).totals.newLeechCount, 0);
  EXPECT_EQ(judge({"A", 11, 15, 0}, settings(10, 10.5f)).totals.newLeechCount, 1);
  // A fractional minimum: 10 downloads are below 10.5.
  EXPECT_FALSE(judge({"A", 30, 10, 0}, settings(10.5f)).updated);
  // The working value keeps the fraction; only the store rounds it.
  EXPECT_EQ(judge({"A", 30, 15, 0}, settings(10, 11.5f)).values.security, 11.5f);
}

// An empty note becomes 40 blanks, the same bytes an unleech leaves, so the note alone does not
// tell the two apart.
TEST(LeechRulesTest, NotesAreCutOrPaddedToFortyBytes) {
  LeechSettings longNote = settings();
  longNote.leechNote = std::string(50, 'N');
  EXPECT_EQ(judge({"A", 30, 15, 0}, longNote).note, std::string(40, 'N'));
  LeechSettings emptyNote = settings();
  emptyNote.leechNote.clear();
  EXPECT_EQ(judge({"A", 30, 15, 0}, emptyNote).note, kBlankNote);
}

TEST(LeechRulesTest, DeletedRecordsAreJudgedLikeLiveOnes) {
  // The last value is the delete flag, which must come through unchanged.
  const Judged deleted = judge({"GONE", 30, 15, 0, 0, -1}, settings());
  EXPECT_TRUE(deleted.updated);
  EXPECT_EQ(deleted.values.deleteFlag, -1);
}

// Uploads below zero are no upload: such a user of low security is not raised.
TEST(LeechRulesTest, NegativeUploadsDoNotUnleech) {
  // Security 10 is below the restore level of 20, so only the sign of the uploads prevents an
  // unleech.
  const Judged judged = judge({"NEGATIVE", 10, 0, -2, 77}, settings(10, 10, 20, 50));
  EXPECT_FALSE(judged.updated);
  EXPECT_EQ(judged.log, "");
  EXPECT_EQ(judged.totals.unleechCount, 0.0f);
  EXPECT_EQ(judged.values.security, 10.0f);
  EXPECT_EQ(
      judged.note,
      std::string(
          BoardBuilder::record({"NEGATIVE", 10, 0, -2, 77}).fieldBytes(RecordField::statusNote)));
}

// What the run works out ahead for its journal is what the rules and the write-back then make
// of the record, for every outcome; a level no field can hold gives nothing ahead, and the
// write-back raises the overflow.
TEST(LeechRulesTest, TheFieldsWorkedOutAheadAreTheOnesWrittenBack) {
  struct Case {
    const char* what;
    BoardBuilder::User user;
    LeechSettings rules;
  };
  LeechSettings longNote = settings();
  longNote.leechNote = std::string(50, 'N');
  // The fields are signed 16-bit, so 40000 is above their top of 32767 and -40000 below their
  // bottom of -32768.
  const Case cases[] = {
      {"leech", {"NIGHT OWL", 30, 15, 0, 77}, settings()},
      {"leech again", {"OLD MILLER", 10, 40, 0, 10}, settings()},
      {"unleech", {"GREEN FROG", 10, 3, 2, 77}, settings()},
      {"fractional level", {"A", 30, 15, 0}, settings(10, 10.5f)},
      {"long note", {"A", 30, 15, 0}, longNote},
      {"none", {"SYSOP", 255, 500, 90}, settings()},
      {"leech level too high", {"A", 30, 15, 0}, settings(10, 40000, 20, 99999)},
      {"restore level too high", {"A", 10, 15, 3}, settings(10, 10, 40000, 99999)},
      {"restore level fits, leech level not", {"A", 10, 15, 3}, settings(10, -40000, 20, 99999)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::MemoryFileSystem files;
    testing::RunHarness::FixedClock clock;
    RunLog log(files, clock);
    log.open();
    UserRecord record = BoardBuilder::record(c.user);
    RecordValues values = record.decode();
    const LeechRules::Verdict verdict = LeechRules::judge(values, c.rules);
    // Worked out before apply, which already writes the note into the record.
    const std::optional<OwnedFields> ahead = LeechRules::changedFields(record, verdict, c.rules);
    RunTotals totals;
    if (!LeechRules::apply(verdict, record, values, c.rules, totals, log)) {
      EXPECT_EQ(verdict, LeechRules::Verdict::none);
      EXPECT_FALSE(ahead);
      continue;
    }
    EXPECT_NE(verdict, LeechRules::Verdict::none);
    try {
      // Rounding and the range check happen in these stores. In the last case security takes 20,
      // and the expire security, which gets the leech level of -40000, is what overflows.
      record.storeInt16(RecordField::security, values.security);
      record.storeInt16(RecordField::expireSecurity, values.expireSecurity);
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::overflow);
      EXPECT_FALSE(ahead);
      continue;
    }
    // Ends the test if there is no value, since the next line dereferences it.
    ASSERT_TRUE(ahead);
    // Comparing with the stored bytes also covers the rounding of 10.5 and the cut of the 50-byte
    // note.
    EXPECT_EQ(*ahead, OwnedFields::of(record.bytes()));
  }
}

}  // namespace
}  // namespace ratiomon
