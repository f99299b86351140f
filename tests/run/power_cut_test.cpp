// A power cut at any moment of a run, on small boards: every state a disk could hold after it
// (CutRecorder) is given to the next run. Afterwards no record holds an owned byte that is
// neither its byte before the cut run nor after a complete one, no other byte of the file
// differs, and every record that differs from the board before is named in a log or a journal
// on the disk; and before it, a disk that holds any of the cut run's changes holds no log or
// journal of the night before beside them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/journal_codec.h"
#include "files/owned_fields.h"
#include "files/record_layout.h"
#include "run/checker_run.h"
#include "runtime/exit_status.h"
#include "support/board_builder.h"
#include "support/board_check.h"
#include "support/cut_recorder.h"
#include "support/journal_bytes.h"
#include "support/run_harness.h"
#include "undo/undo_run.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::BoardCheck;
using testing::CutRecorder;
using testing::JournalBytes;
using testing::RunHarness;
using Folder = CutRecorder::Folder;

const std::string kUsers = "USERS.DAT";
constexpr std::size_t R = RecordLength;
const std::string kRules =
    BoardBuilder::config(kUsers, "UPLOAD TO RAISE YOUR ACCESS", "10", "10", "20", "50");
const std::string kQuiet = BoardBuilder::config(kUsers, "NOTE", "-1", "10", "-32768", "50");
// Last night's rules: another note, a leech level below tonight's, and a restore level above
// tonight's. Its journal is longer than a page, so that a page of it could come back among
// tonight's.
const std::string kLastNight =
    BoardBuilder::config(kUsers, "LAST NIGHT'S NOTE", "10", "5", "30", "50");
// The logs and journals a record may be named in.
const char* const kNaming[] = {"RATIOMON.LOG", "RATIOUNF.LOG", "RATIOMND.LOG", "RATIOMON.JNL",
                               "RATIOUNF.JNL", "RATIOUND.LOG", "RATIOUND.JNL"};

std::string name(int n) {
  return "USER " + std::to_string(n);
}

// Ten records of every kind of change, and a tail no walk reaches.
std::string smallBoard() {
  const int kinds[][3] = {{255, 500, 90}, {30, 15, 0}, {10, 3, 2}, {10, 40, 0}, {25, 2, 0},
                          {40, 300, 0},   {-1, 15, 0}, {5, 0, 1},  {60, 9, 9},  {49, 99, 0}};
  std::string bytes;
  for (int n = 1; n <= 10; ++n) {
    const int* kind = kinds[n - 1];
    bytes += BoardBuilder::bytes(BoardBuilder::record({name(n), kind[0], kind[1], kind[2], 7 * n},
                                                      static_cast<unsigned>(n)));
  }
  return bytes + std::string(585, '\x5A');
}

// 170 records, of which the rules change four: among them record 169, whose security field
// straddles the boundary of both a 512-byte and a 4096-byte page, from -1 to 10.
std::string pageBoard() {
  std::string bytes;
  for (int n = 1; n <= 170; ++n) {
    const bool changes = n == 2 || n == 168 || n == 169 || n == 170;
    // Record 1 is raised the night before. The user holds a view of the name, which must
    // outlive it.
    const std::string userName = name(n);
    const BoardBuilder::User user =
        n == 1 ? BoardBuilder::User{userName, 5, 1, 4, 3}
               : BoardBuilder::User{userName, changes ? (n == 169 ? -1 : 30) : 255, 15, 0, 3};
    bytes += BoardBuilder::bytes(BoardBuilder::record(user, static_cast<unsigned>(n)));
  }
  static_assert((169 - 1) * 1170 + 47 + 1 == 48 * 4096);
  return bytes;
}

// What a folder holds of the files a run or an undo reads and writes.
Folder contents(testing::MemoryFileSystem& files) {
  Folder after;
  for (const char* file :
       {"USERS.DAT", "RATIOMON.LOG", "RATIOUNF.LOG", "RATIOMON.JNL", "RATIOUNF.JNL", "RATIOUND.JNL",
        "RATIOMND.LOG", "RATIOMON.CFG", "RATIOUND.LOG"}) {
    if (files.exists(file)) {
      after[file] = files.get(file);
    }
  }
  return after;
}

// A run over `folder` with the day's date; what it leaves.
Folder runOver(const Folder& folder, const std::string& config, CalendarDate date) {
  RunHarness harness;
  harness.clock.date = date;
  for (const auto& [file, bytes] : folder) {
    harness.files.put(file, bytes);
  }
  harness.files.put("RATIOMON.CFG", config);
  harness.run();
  return contents(harness.files);
}

// An undo over `folder`; what it leaves.
Folder undoOver(const Folder& folder, CalendarDate date) {
  testing::MemoryFileSystem files;
  for (const auto& [file, bytes] : folder) {
    files.put(file, bytes);
  }
  RunHarness::FixedClock clock;
  clock.date = date;
  RunHarness::SettableStop stop;
  UndoRun(files, clock, stop, HostConventions{}, {}).run();
  return contents(files);
}

// Whether the state's journal is the finished one of the run that was cut, dated `date`: the
// run got to its end, and the journal names its changes until the next run replaces it as every
// run replaces the last.
bool finishedTonight(const Folder& state, CalendarDate date) {
  if (state.count("RATIOMON.JNL") == 0) {
    return false;
  }
  const JournalBytes journal = JournalBytes::read(state.at("RATIOMON.JNL"));
  return journal.journals.size() == 1 && journal.journals[0].end &&
         journal.journals[0].header.written.day == date.day;
}

std::string problemWith(const std::string& before, const std::string& complete, const Folder& after,
                        const Folder* alsoNaming) {
  const std::string& users = after.at(kUsers);
  if (users.size() != before.size()) {
    return "the user file is " + std::to_string(users.size()) + " bytes long";
  }
  // Each byte outside the owned fields as it was; the owned fields of each whole record all as
  // they were, or all as a complete run leaves them: a field torn between the two (a security
  // of 255, torn from -1 and 10) is neither.
  for (std::size_t at = 0; at < users.size(); ++at) {
    const bool whole = (at / R + 1) * R <= users.size();
    if (!(whole && BoardCheck::owned(at % R)) && users[at] != before[at]) {
      return "byte " + std::to_string(at % R) + " of record " + std::to_string(at / R + 1) +
             " differs";
    }
  }
  for (std::size_t n = 1; n * R <= users.size(); ++n) {
    const auto fields = [n](const std::string& file) {
      UserRecord record;
      std::copy_n(file.begin() + static_cast<std::ptrdiff_t>((n - 1) * R), R,
                  record.bytes().begin());
      return OwnedFields::of(record.bytes());
    };
    if (fields(users) != fields(before) && fields(users) != fields(complete)) {
      return "record " + std::to_string(n) + " holds fields that are neither its old nor its new";
    }
  }
  for (std::size_t n = 1; n * R <= users.size(); ++n) {
    if (users.compare((n - 1) * R, R, before, (n - 1) * R, R) == 0) {
      continue;
    }
    std::string named = before.substr((n - 1) * R, 16);
    bool found = false;
    for (const Folder* folder : {&after, alsoNaming}) {
      for (const char* file : kNaming) {
        found = found || (folder != nullptr && folder->count(file) != 0 &&
                          folder->at(file).find(named) != std::string::npos);
      }
    }
    if (!found) {
      return "record " + std::to_string(n) + " differs and is named nowhere";
    }
  }
  return {};
}

void checkEveryCut(const std::string& users) {
  // The night before: a finished log and journal of a run that changed some records. Then the
  // day: the sysop puts the first user it raised back to the old security, the note left as
  // the night wrote it, so that a mend of last night's journal would raise the user again.
  Folder night = runOver({{kUsers, users}}, kLastNight, {7, 3, 1996});
  JournalEntry raised;
  const JournalBytes lastNight = JournalBytes::read(night.at("RATIOMON.JNL"));
  for (const JournalEntry& entry : lastNight.journals.at(0).entries) {
    if (entry.after.bytes[0] == 30 && raised.recordNumber == 0) {
      raised = entry;
    }
  }
  ASSERT_GT(raised.recordNumber, 0);
  const std::size_t security = RecordLayout::of(RecordField::security).offset;
  for (std::size_t i = 0; i < 2; ++i) {
    night.at(kUsers)[static_cast<std::size_t>(raised.recordNumber - 1) * R + security + i] =
        static_cast<char>(raised.before.bytes[i]);
  }
  const std::string board = night.at(kUsers);
  const std::string lastLog = night.at("RATIOMON.LOG");
  const std::string lastJournal = night.at("RATIOMON.JNL");
  ASSERT_FALSE(JournalBytes::read(lastJournal).journals.at(0).entries.empty());
  const std::string complete = runOver(night, kRules, {7, 4, 1996}).at(kUsers);
  ASSERT_NE(complete, board) << "the board has records to change";

  RunHarness cut;
  cut.clock.date = {7, 4, 1996};
  for (const auto& [file, bytes] : night) {
    cut.files.put(file, bytes);
  }
  cut.files.put("RATIOMON.CFG", kRules);
  CutRecorder recorder(cut.files);
  ASSERT_EQ(cut.run(recorder.files()), ExitStatus::kGood);
  recorder.finish();
  const std::vector<Folder> states = recorder.states();
  std::size_t changed = 0;
  for (std::size_t i = 0; i < states.size(); ++i) {
    const Folder& state = states[i];
    SCOPED_TRACE("state " + std::to_string(i) + " of " + std::to_string(states.size()));
    ASSERT_EQ(state.count(kUsers), 1u);
    if (state.at(kUsers) != board) {
      ++changed;
      // Tonight's changes are never on a disk beside last night's log or journal.
      EXPECT_NE(state.count("RATIOMON.LOG") ? state.at("RATIOMON.LOG") : "", lastLog);
      EXPECT_NE(state.count("RATIOMON.JNL") ? state.at("RATIOMON.JNL") : "", lastJournal);
    }
    for (const std::string& config : {kQuiet, kRules}) {
      const Folder after = runOver(state, config, {7, 5, 1996});
      const std::string problem = problemWith(
          board, complete, after, finishedTonight(state, {7, 4, 1996}) ? &state : nullptr);
      EXPECT_EQ(problem, "") << (config == kQuiet ? "after a run that changes nothing"
                                                  : "after a run with the same rules");
      if (!problem.empty()) {
        return;
      }
    }
  }
  EXPECT_GT(changed, 0u) << "some states hold changes";
  ::testing::Test::RecordProperty("states", static_cast<int>(states.size()));
  ::testing::Test::RecordProperty("statesWithChanges", static_cast<int>(changed));
  ::testing::Test::RecordProperty("moments", static_cast<int>(recorder.moments()));
}

// A cut at any moment of an undo of tonight: the next run mends what the undo left part written,
// and the next undo finishes it; either way every record holds its fields as tonight wrote them
// or as they were before, and every record the undo put back is named by it.
TEST(PowerCutTest, EveryStateACutOfAnUndoLeavesIsMendedOrFinished) {
  Folder night = runOver({{kUsers, smallBoard()}}, kLastNight, {7, 3, 1996});
  const std::string board = night.at(kUsers);
  night = runOver(night, kRules, {7, 4, 1996});
  const std::string tonight = night.at(kUsers);
  ASSERT_NE(tonight, board);
  testing::MemoryFileSystem files;
  for (const auto& [file, bytes] : night) {
    files.put(file, bytes);
  }
  files.put("RATIOMON.CFG", kRules);
  CutRecorder recorder(files);
  RunHarness::FixedClock clock;
  clock.date = {7, 5, 1996};
  RunHarness::SettableStop stop;
  ASSERT_EQ(UndoRun(recorder.files(), clock, stop, HostConventions{}, {}).run(), ExitStatus::kGood);
  recorder.finish();
  ASSERT_EQ(files.get(kUsers), board);
  const std::vector<Folder> states = recorder.states();
  for (std::size_t i = 0; i < states.size(); ++i) {
    SCOPED_TRACE("state " + std::to_string(i) + " of " + std::to_string(states.size()));
    EXPECT_EQ(problemWith(tonight, board, runOver(states[i], kQuiet, {7, 6, 1996}), nullptr), "")
        << "after a run that changes nothing";
    const Folder undone = undoOver(states[i], {7, 6, 1996});
    EXPECT_EQ(problemWith(tonight, board, undone, nullptr), "") << "after the undo again";
    EXPECT_TRUE(undone.at(kUsers) == board) << "the undo finished";
  }
  ::testing::Test::RecordProperty("states", static_cast<int>(states.size()));
}

TEST(PowerCutTest, EveryStateACutLeavesOnASmallBoardIsMendedAndNamed) {
  checkEveryCut(smallBoard());
}

TEST(PowerCutTest, EveryStateACutLeavesWhereAFieldStraddlesPagesIsMendedAndNamed) {
  checkEveryCut(pageBoard());
}

}  // namespace
}  // namespace ratiomon
