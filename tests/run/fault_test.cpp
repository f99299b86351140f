// The built program under faults it cannot see coming: other processes growing or cutting the
// user file during the walk, SIGKILL at any point, files that cannot be opened or written, a
// disk that fills up, and records full of bytes meant to take over a terminal.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "files/record_layout.h"
#include "support/board_builder.h"
#include "support/board_check.h"
#include "support/large_board.h"
#include "support/occurrences.h"
#include "support/piped_program.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::BoardCheck;
using testing::PipedProgram;
using testing::ProgramRun;
using testing::TempDir;

const std::string kRunFailed = "ERROR READING 'RATIOMON.CFG' VALUES. CHECK FILE AND RUN AGAIN...";
const std::string kConfig = "USERS.DAT\r\nUPLOAD TO RAISE YOUR ACCESS\r\n10\r\n10\r\n20\r\n50\r\n";
const std::string kOlderLog = "an older log\r\n";

// The first line of what the program wrote, without its line end.
std::string firstLine(const std::string& text) {
  return text.substr(0, text.find(testing::programText("\n")));
}

ProgramRun::Result runIn(const TempDir& dir, std::vector<std::string> shellLine = {}) {
  ProgramRun program{testing::ratiomonBinary(), {}, dir.path()};
  if (!shellLine.empty()) {
    program.program = "/bin/sh";
    program.arguments = std::move(shellLine);
    // A file-size limit would cut a captured file of standard output as well.
    program.outputThroughPipe = true;
  }
  return program.run();
}

// A folder holding the configuration and a user file.
void setUpBoard(const TempDir& dir, const std::string& users) {
  TempDir::write(dir.file("RATIOMON.CFG"), kConfig);
  TempDir::write(dir.file("USERS.DAT"), users);
}

// The user file a complete, undisturbed run leaves from these bytes.
std::string completeRun(const std::string& users) {
  TempDir dir;
  setUpBoard(dir, users);
  const auto result = runIn(dir);
  // A run over an empty user file walks no users, and one over a tail never judges it: it warns
  // of either.
  EXPECT_EQ(result.exitStatus, users.empty() || users.size() % RecordLength != 0 ? 3 : 0);
  return TempDir::read(dir.file("USERS.DAT"));
}

// Records with clean text, so the log names them legibly.
std::string records(std::initializer_list<BoardBuilder::User> users, unsigned seed) {
  std::string bytes;
  for (const auto& user : users) {
    UserRecord record = BoardBuilder::record(user, seed++);
    for (const FieldRange& range : RecordLayout::ranges) {
      if (range.encoding == FieldEncoding::text && range.field != RecordField::username) {
        record.storeText(range.field, "");
      }
    }
    bytes += BoardBuilder::bytes(record);
  }
  return bytes;
}

// Records, among the first n, that a complete run changes.
int changedAmongFirst(const std::string& before, const std::string& complete, std::size_t n) {
  int changed = 0;
  for (std::size_t r = 0; r < n && (r + 1) * RecordLength <= before.size(); ++r) {
    changed += before.compare(r * RecordLength, RecordLength, complete, r * RecordLength,
                              RecordLength) != 0;
  }
  return changed;
}

// Whether the output holds the failure report of a full disk, with its location.
bool hasDiskFullReport(const std::string& output) {
  const std::string lineEnd = testing::programText("\n");
  const std::string head =
      lineEnd + "Disk full in line No line number in module RATIOMON at address ";
  const std::size_t at = output.find(head);
  if (at == std::string::npos || output.size() < at + head.size() + 9 + lineEnd.size()) {
    return false;
  }
  const std::string location = output.substr(at + head.size(), 9 + lineEnd.size());
  for (std::size_t i = 0; i < 9; ++i) {
    const char c = location[i];
    if (i == 4 ? c != ':' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return location.substr(9) == lineEnd;
}

// All the bytes of a literal, zero bytes included.
template <std::size_t N>
std::string bytesOf(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// Another program appends records while the walk is under way: the walk goes on to the new
// end, although the user count was taken before them.
TEST(FaultTest, RecordsAppendedDuringTheWalkAreWalked) {
  const std::string first = records({{"ANN", 30, 15, 0},
                                     {"BEN", 10, 3, 2},
                                     {"CAL", 25, 2, 0},
                                     {"DOT", 40, 99, 0},
                                     {"EVE", 20, 0, 0},
                                     {"FAY", 255, 900, 1}},
                                    1);
  const std::string appended =
      records({{"GUS LATE LEECH", 35, 50, 0}, {"HAL LATE UPLOADER", 10, 1, 1}}, 20);
  TempDir dir;
  setUpBoard(dir, first);
  PipedProgram program(testing::ratiomonBinary(), {}, dir.path());
  // Five keys: the program has then finished record 5 and waits for a key after record 6, so
  // it has long taken the user count and has not yet read record 7.
  ASSERT_TRUE(program.send("xxxxx"));
  program.waitUntilTaken();
  {
    std::FILE* file = std::fopen(dir.file("USERS.DAT").c_str(), "ab");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(appended.data(), 1, appended.size(), file), appended.size());
    ASSERT_EQ(std::fclose(file), 0);
  }
  program.closeInput();
  const auto result = program.wait();
  EXPECT_EQ(result.exitStatus, 0);

  const std::string after = TempDir::read(dir.file("USERS.DAT"));
  EXPECT_EQ(after, completeRun(first + appended));
  const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
  EXPECT_NE(log.find("GUS LATE LEECH       LEECH OLDSEC: 35  NEWSEC: 10  #DL: 50  #UL: 0 "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("HAL LATE UPLOADE * UNLEECH OLDSEC: 10  NEWSEC: 20  #DL: 1  #UL: 1 "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("TOTAL # OF USERS ---------> 6 \r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("TOTAL # OF LEECHES -------> 3 ( 50 %)\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("TOTAL # OF UNLEECHES -----> 2 \r\n"), std::string::npos) << log;
}

// Another program cuts the file short during the walk, past records the walk has read ahead:
// the first of them that no longer lies inside the file is logged and counted but not written
// back, and ends the walk there with a warning; nothing is written past the new end, and the
// summary is written.
TEST(FaultTest, AFileCutShortDuringTheWalkEndsItAtTheNewEnd) {
  std::string board;
  for (unsigned n = 0; n < 10; ++n) {
    board += records({{"USER " + std::to_string(n + 1), 30, 20, 0}}, n + 1);
  }
  const std::size_t kept = 6 * RecordLength + 100;
  TempDir dir;
  setUpBoard(dir, board);
  PipedProgram program(testing::ratiomonBinary(), {}, dir.path());
  ASSERT_TRUE(program.send("xxx"));
  program.waitUntilTaken();
  ASSERT_EQ(truncate(dir.file("USERS.DAT").c_str(), static_cast<off_t>(kept)), 0);
  program.closeInput();
  const auto result = program.wait();
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_NE(result.errors.find("ratiomon: record 7 was logged but not written back"),
            std::string::npos)
      << result.errors;

  const std::string after = TempDir::read(dir.file("USERS.DAT"));
  EXPECT_EQ(after, completeRun(board.substr(0, kept)));
  const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
  EXPECT_EQ(testing::occurrences(log, "     LEECH OLDSEC: 30  NEWSEC: 10 "), 7u) << log;
  EXPECT_EQ(log.find("USER 8 "), std::string::npos) << log;
  EXPECT_NE(log.find("TOTAL # OF USERS ---------> 10 \r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("TOTAL # OF LEECHES -------> 7 ( 70 %)\r\n"), std::string::npos) << log;
}

// SIGKILL anywhere in a walk over a large board: every record is its old or its new bytes.
//
// One exception is allowed, and only for the record being written at the kill: Linux copies a
// write into the page cache a page at a time and gives up between pages when a fatal signal
// is pending, so a record that straddles a page boundary can be cut by SIGKILL like by a full
// disk. One write per record is all the program can do about that; the check holds such a
// record to old-or-new bytes one by one, in the owned fields only, at the walk's frontier.
TEST(FaultTest, AKillAtAnyPointLeavesEveryRecordOldOrNew) {
  // The kills fall within the time of a whole run, which under wine is many times longer per
  // record: a shorter walk there spreads them over as many points of it.
  const int kRecords = testing::programIsWindows() ? 2000 : 20000;
  TempDir work;
  const std::string before = testing::largeBoard(work.file("board"), kRecords, 77, 45, 35);
  ASSERT_EQ(before.size(), static_cast<std::size_t>(kRecords) * RecordLength);
  const auto started = std::chrono::steady_clock::now();
  const std::string complete = completeRun(before);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
  ASSERT_GT(changedAmongFirst(before, complete, kRecords), kRecords / 2);

  std::mt19937 random(1996);
  int killedMidWalk = 0;
  int tornByKill = 0;
  for (int iteration = 0; iteration < 24; ++iteration) {
    SCOPED_TRACE("iteration " + std::to_string(iteration));
    TempDir dir;
    TempDir::write(dir.file("RATIOMON.CFG"), kConfig);
    std::filesystem::copy_file(work.file("board"), dir.file("USERS.DAT"));
    PipedProgram program(testing::ratiomonBinary(), {}, dir.path());
    // Half the runs are held back after a chosen record and killed on the way there or while
    // waiting; the other half run free and are killed after a delay within a whole run.
    const bool paced = iteration % 2 == 0;
    const std::size_t keys = 1 + random() % (kRecords - 2);
    if (paced) {
      ASSERT_TRUE(program.send(std::string(keys, 'x')));
    } else {
      program.closeInput();
    }
    const auto delay = std::chrono::microseconds(random() % (1000 * (took + 5)));
    std::this_thread::sleep_for(paced ? delay / 4 : delay);
    program.kill(SIGKILL);
    const auto result = program.wait();

    const std::string after = TempDir::read(dir.file("USERS.DAT"));
    if (result.signal != SIGKILL) {
      EXPECT_FALSE(paced) << "a paced run cannot finish";
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(after, complete);
      continue;
    }
    const BoardCheck::Outcome outcome =
        BoardCheck::check(before, complete, after, BoardCheck::kRecordInProgress);
    EXPECT_EQ(outcome.problem, "");
    if (paced) {
      EXPECT_LE(outcome.newRecords, changedAmongFirst(before, complete, keys + 1))
          << "no record past the one waiting for a key";
    }
    tornByKill += outcome.torn ? 1 : 0;
    killedMidWalk += outcome.newRecords > 0 && outcome.newRecords < outcome.changedRecords;
  }
  // For the test report: how many kills landed inside the walk, and how many cut a record.
  RecordProperty("killedMidWalk", killedMidWalk);
  RecordProperty("tornByKill", tornByKill);
}

// Files the program cannot open or write: its trap message first on standard output, the
// failure report when a failure follows the trap, status 0, and no record lost.
TEST(FaultTest, FilesThatCannotBeOpenedOrWrittenLoseNothing) {
  TempDir boards;
  const std::string calm = records({{"ANN", 30, 5, 0}, {"BEN", 20, 0, 0}, {"CAL", 60, 99, 0}}, 3);
  const std::string busy = testing::largeBoard(boards.file("busy"), 400, 5, 45, 35);
  const std::string leeches = testing::largeBoard(boards.file("leeches"), 2000, 9, 100, 0);
  using Check = std::function<void(const TempDir&, const BoardCheck::Outcome&)>;

  const auto olderLogKept = [](const TempDir& dir, const BoardCheck::Outcome&) {
    EXPECT_EQ(TempDir::read(dir.file("RATIOMON.LOG")), kOlderLog);
  };
  const auto summaryWritten = [](const TempDir& dir, const BoardCheck::Outcome&) {
    const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
    EXPECT_NE(log.find("TOTAL # OF UNLEECHES -----> "), std::string::npos) << log;
  };
  const auto nothingWritten = [](const TempDir&, const BoardCheck::Outcome& outcome) {
    EXPECT_EQ(outcome.newRecords, 0);
  };
  const auto ulimit = [](int blocks) {
    return std::vector<std::string>{"-c", "ulimit -f " + std::to_string(blocks) + " && exec \"$0\"",
                                    testing::ratiomonBinary()};
  };

  struct Case {
    const char* name;
    std::string users;
    std::function<void(const TempDir&)> arrange;  // after the board and an older log are laid
    std::vector<std::string> shellLine;           // empty to run the program directly
    bool reported;                                // a failure after the trap: the report
    Check afterwards;
  };
  const Case cases[] = {
      {"a folder in place of the user file",
       "",
       [](const TempDir& dir) {
         std::filesystem::remove(dir.file("USERS.DAT"));
         ASSERT_EQ(mkdir(dir.file("USERS.DAT").c_str(), 0755), 0);
       },
       {},
       false,
       olderLogKept},
      {"a user file in a folder that does not exist",
       "",
       [](const TempDir& dir) {
         TempDir::write(dir.file("RATIOMON.CFG"), "NO SUCH FOLDER/USERS.DAT" + kConfig.substr(9));
       },
       {},
       false,
       [&](const TempDir& dir, const BoardCheck::Outcome& outcome) {
         olderLogKept(dir, outcome);
         EXPECT_FALSE(TempDir::exists(dir.file("NO SUCH FOLDER")));
       }},
      {"a folder in place of the log",
       busy,
       [](const TempDir& dir) {
         std::filesystem::remove(dir.file("RATIOMON.LOG"));
         ASSERT_EQ(mkdir(dir.file("RATIOMON.LOG").c_str(), 0755), 0);
       },
       {},
       false,
       nothingWritten},
      // The log is buffered, so with no room at all it fails at its close, after a walk that
      // changed nothing; the summary tried again after the trap fails too.
      {"no room for the log", calm, nullptr, ulimit(0), true,
       [](const TempDir& dir, const BoardCheck::Outcome&) {
         EXPECT_EQ(TempDir::read(dir.file("RATIOMON.LOG")), "");
       }},
      // The first write-back fails; the summary after the trap cannot be written either.
      {"no room for anything", busy, nullptr, ulimit(0), true, nothingWritten},
      // 585 blocks of 512 bytes hold exactly 256 records: the first write-back past them fails
      // whole, and the log stays small enough for its summary.
      {"the disk fills up at record 257", busy, nullptr, ulimit(585), false,
       [&](const TempDir& dir, const BoardCheck::Outcome& outcome) {
         EXPECT_EQ(outcome.newRecords, changedAmongFirst(busy, completeRun(busy), 256));
         summaryWritten(dir, outcome);
       }},
      // A log on a device that takes nothing fails at the first entry line, which goes out
      // before its record is written back, and again for the summary: no record is changed
      // unnamed.
      {"a log that fails at its first entry",
       leeches,
       [](const TempDir& dir) {
         std::filesystem::remove(dir.file("RATIOMON.LOG"));
         std::filesystem::create_symlink("/dev/full", dir.file("RATIOMON.LOG"));
       },
       {},
       true,
       [](const TempDir&, const BoardCheck::Outcome& outcome) {
         EXPECT_GT(outcome.changedRecords, 0);
         EXPECT_EQ(outcome.newRecords, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.shellLine.empty() && testing::programIsWindows()) {
      // A file-size limit is POSIX's; under it wine's own server cannot start. The Windows
      // program's full disk is the device that takes nothing, below and in its own tests.
      continue;
    }
    TempDir dir;
    setUpBoard(dir, c.users);
    TempDir::write(dir.file("RATIOMON.LOG"), kOlderLog);
    if (c.arrange) {
      c.arrange(dir);
    }
    const auto result = runIn(dir, c.shellLine);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(firstLine(result.output), kRunFailed);
    EXPECT_EQ(hasDiskFullReport(result.output), c.reported) << result.output;
    BoardCheck::Outcome outcome;
    if (std::filesystem::is_regular_file(dir.file("USERS.DAT"))) {
      outcome =
          BoardCheck::check(c.users, completeRun(c.users), TempDir::read(dir.file("USERS.DAT")));
      EXPECT_EQ(outcome.problem, "");
    }
    c.afterwards(dir, outcome);
  }
}

// Text that a terminal would act on: every field holds arbitrary bytes, and the usernames are
// escape sequences. The file comes back with only the owned fields changed, and standard
// output off a terminal holds no control byte but the line end (CR LF from the Windows
// program), as valid UTF-8 without C1 controls.
TEST(FaultTest, BytesMeantForATerminalNeverReachIt) {
  const std::string names[] = {
      bytesOf("\x1b[2J\x1b]0;owned\x07\x1b[6n\x9b"
              "6n\x9b"
              "2J\x1b"
              "c"),
      bytesOf("\x1b[31m\x1b[?1049h\x1bP$q\x1b\\\x0c\x0b\x07\x90\x9d\x9c\x00\x7f"),
      bytesOf("\x9b"
              "1;1H\x9b"
              "2J\x1b"
              "7\x1b"
              "8\x0d\x0a\x1b"
              "(0\x1b[5;1H\x08\x08"),
  };
  std::string before;
  unsigned seed = 40;
  for (const std::string& name : names) {
    for (const BoardBuilder::User& user :
         {BoardBuilder::User{name, 30, 15, 0}, BoardBuilder::User{name, 10, 3, 2},
          BoardBuilder::User{name, 25, 2, 0}}) {
      UserRecord record = BoardBuilder::record(user, seed++);
      // All 256 byte values in the reserved bytes, whatever the seed left there.
      for (std::size_t i = 0; i < 256; ++i) {
        record.bytes()[138 + i] = static_cast<std::uint8_t>(i);
      }
      before += BoardBuilder::bytes(record);
    }
  }
  TempDir dir;
  setUpBoard(dir, before);
  const auto result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 0);

  std::string expected = before;
  for (std::size_t r = 0; r < 9; ++r) {
    if (r % 3 == 2) {
      continue;
    }
    UserRecord record;
    std::copy_n(expected.begin() + r * RecordLength, RecordLength, record.bytes().begin());
    record.storeInt16(RecordField::security, r % 3 == 0 ? 10 : 20);
    record.storeInt16(RecordField::expireSecurity, 10);
    record.storeText(RecordField::statusNote, r % 3 == 0 ? "UPLOAD TO RAISE YOUR ACCESS" : "");
    expected.replace(r * RecordLength, RecordLength, BoardBuilder::bytes(record));
  }
  EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), expected);

  const std::string& out = result.output;
  EXPECT_FALSE(out.empty());
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  for (std::size_t i = 0; i < out.size();) {
    const auto byte = static_cast<unsigned char>(out[i]);
    const bool lineEnd = byte == '\n' || (testing::programIsWindows() && byte == '\r' &&
                                          i + 1 < out.size() && out[i + 1] == '\n');
    ASSERT_TRUE(byte >= 0x20 || lineEnd) << "control byte " << int(byte) << " at " << i;
    ASSERT_NE(byte, 0x7F) << "at " << i;
    std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    ASSERT_TRUE(byte < 0x80 || byte >= 0xC2) << "not UTF-8 at " << i;
    ASSERT_LE(i + length, out.size()) << "cut UTF-8 at " << i;
    std::uint32_t point = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(out[i + k]);
      ASSERT_EQ(next & 0xC0, 0x80) << "not UTF-8 at " << i + k;
      point = point << 6 | (next & 0x3F);
    }
    ASSERT_FALSE(point >= 0x80 && point <= 0x9F) << "C1 control at " << i;
    i += length;
  }
}

// SIGKILL at random moments of a walk where every record changes: every record that differs
// from the board as it was is named in the log, since each entry goes out before its record
// is written back. Entries come in walk order, so the k-th names the k-th record.
TEST(FaultTest, AKillNeverLeavesAChangedRecordUnnamedInTheLog) {
  // A whole run under wine is many times slower: a shorter board there keeps the kills as many.
  const int records = testing::programIsWindows() ? 1000 : 3000;
  const int iterations = 16;
  TempDir work;
  const std::string before = testing::largeBoard(work.file("board"), records, 9, 100, 0);
  const std::string complete = completeRun(before);
  ASSERT_EQ(changedAmongFirst(before, complete, records), records) << "every record changes";
  const auto started = std::chrono::steady_clock::now();
  completeRun(before);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();

  std::mt19937 random(2026);
  int killedMidWalk = 0;
  for (int iteration = 0; iteration < iterations; ++iteration) {
    SCOPED_TRACE("iteration " + std::to_string(iteration));
    TempDir dir;
    TempDir::write(dir.file("RATIOMON.CFG"), kConfig);
    std::filesystem::copy_file(work.file("board"), dir.file("USERS.DAT"));
    PipedProgram program(testing::ratiomonBinary(), {}, dir.path());
    // Half the runs are held back after a chosen record and killed on the way there or while
    // waiting; the other half run free and are killed after a delay within a whole run.
    // Every fourth run is killed once its first record was written back: held back before its
    // last record, it is then inside the walk whatever the machine's speed.
    if (iteration % 4 == 0) {
      ASSERT_TRUE(program.send(std::string(1 + random() % (records - 2), 'x')));
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (
          TempDir::read(dir.file("USERS.DAT")).compare(0, RecordLength, before, 0, RecordLength) ==
              0 &&
          std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    } else if (iteration % 2 == 0) {
      ASSERT_TRUE(program.send(std::string(1 + random() % (records - 2), 'x')));
      program.waitUntilOpened(dir.file("RATIOMON.LOG"));
      std::this_thread::sleep_for(std::chrono::microseconds(random() % (took / 4 + 1000)));
    } else {
      program.closeInput();
      program.waitUntilOpened(dir.file("RATIOMON.LOG"));
      std::this_thread::sleep_for(std::chrono::microseconds(random() % (took + 1000)));
    }
    program.kill(SIGKILL);
    program.wait();

    const std::string after = TempDir::read(dir.file("USERS.DAT"));
    int changed = 0;
    while (changed < records &&
           after.compare(static_cast<std::size_t>(changed) * RecordLength, RecordLength, before,
                         static_cast<std::size_t>(changed) * RecordLength, RecordLength) != 0) {
      ++changed;
    }
    for (int n = changed; n < records; ++n) {
      ASSERT_EQ(after.compare(static_cast<std::size_t>(n) * RecordLength, RecordLength, before,
                              static_cast<std::size_t>(n) * RecordLength, RecordLength),
                0)
          << "record " << n + 1 << " changed after an unchanged one";
    }
    if (changed == 0) {
      // The header waits in the log's buffer until the first entry goes out, so a kill before
      // the first change may leave the log empty: there is nothing it must name.
      continue;
    }
    const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
    std::size_t at = log.find("\r\n\r\n");
    ASSERT_NE(at, std::string::npos) << "no header";
    at += 4;
    for (int n = 0; n < changed; ++n) {
      const std::string name = before.substr(static_cast<std::size_t>(n) * RecordLength, 16);
      ASSERT_EQ(log.compare(at, 16, name), 0) << "record " << n + 1 << " is not named";
      at = log.find("\r\n", at);
      ASSERT_NE(at, std::string::npos) << "record " << n + 1 << "'s entry is cut short";
      at += 2;
    }
    killedMidWalk += changed > 0 && changed < records;
  }
  RecordProperty("killedMidWalk", killedMidWalk);
  EXPECT_GT(killedMidWalk, 0) << "no kill landed inside the walk";
}

// Ten leeches to be, so that any run that gets past a record has an entry line in its log.
std::string tenLeeches() {
  std::string board;
  for (unsigned n = 0; n < 10; ++n) {
    board += records({{"LEECH " + std::to_string(n + 1), 30, 20, 0}}, n + 1);
  }
  return board;
}

// A second run started in the folder while a first one walks, as a scheduled run and a sysop's
// hand run meet: refused with status 1 and its cause on standard error, off a terminal and on
// one, naming the first run; it empties and keeps nothing, and the first run's log and user
// file come out whole, as they would alone.
TEST(FaultTest, ASecondRunInTheFolderIsRefusedAndTheFirstsLogStaysWhole) {
  const std::string board = tenLeeches();
  TempDir alone;
  setUpBoard(alone, board);
  ASSERT_EQ(runIn(alone).exitStatus, 0);
  const std::string aloneLog = TempDir::read(alone.file("RATIOMON.LOG"));

  TempDir dir;
  setUpBoard(dir, board);
  PipedProgram first(testing::ratiomonBinary(), {}, dir.path());
  // Three keys: the first run has finished three records and goes on to wait for a key after
  // the fourth, its log locked and holding their entries (the fourth's perhaps not yet).
  ASSERT_TRUE(first.send("xxx"));
  first.waitUntilTaken();
  const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
  ASSERT_GE(testing::occurrences(log, " OLDSEC:"), 3u) << log;

  std::string holder = "RATIOMON.LOG is in use: another ";
  if (!testing::programIsWindows()) {
    holder += "run holds its lock (process " + std::to_string(first.pid()) + ")";
  }
  // On a terminal only for the Linux program: ratiomon.exe there has a console of its own,
  // which keeps the final screen for a key as a window opened from Explorer does.
  for (const int columns : {0, 80}) {
    if (columns > 0 && testing::programIsWindows()) {
      continue;
    }
    SCOPED_TRACE(columns == 0 ? "off a terminal" : "on a terminal");
    ProgramRun second{testing::ratiomonBinary(), {}, dir.path()};
    second.terminalColumns = columns;
    second.terminalRows = columns == 0 ? 0 : 25;
    // On the terminal its standard error is the terminal too, where the sysop reads the cause
    // below the screen.
    second.errorsOnTerminal = columns > 0;
    const auto result = second.run();
    const std::string& errors = columns > 0 ? result.output : result.errors;
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(errors.find(holder), std::string::npos) << errors;
    EXPECT_NE(errors.find("this run changed nothing"), std::string::npos) << errors;
    // Nothing emptied or kept: the log still begins with what the first run had written.
    EXPECT_TRUE(TempDir::read(dir.file("RATIOMON.LOG")).starts_with(log));
    EXPECT_FALSE(TempDir::exists(dir.file("RATIOUNF.LOG")));
  }

  first.closeInput();
  const auto result = first.wait();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(TempDir::read(dir.file("RATIOMON.LOG")), aloneLog);
  EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), TempDir::read(alone.file("USERS.DAT")));
}

// Waits until the log in `dir` holds `entries` entry lines, or the program has ended.
void waitForEntries(PipedProgram& program, const TempDir& dir, std::size_t entries) {
  const std::string log = dir.file("RATIOMON.LOG");
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (
      (!TempDir::exists(log) || testing::occurrences(TempDir::read(log), " OLDSEC:") < entries) &&
      program.running() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// What killed runs named is kept: each log left with entries and no summary is added, whole,
// to RATIOUNF.LOG by the next run, two killed nights in a row both, and the run that kept one
// warns (status 3); a finished log is replaced as ever and keeps nothing.
TEST(FaultTest, KilledRunsLogsAreKeptByTheNextRuns) {
  TempDir dir;
  std::vector<std::string> killedLogs;
  for (int night = 1; night <= 2; ++night) {
    SCOPED_TRACE("killed night " + std::to_string(night));
    setUpBoard(dir, tenLeeches());
    PipedProgram run(testing::ratiomonBinary(), {}, dir.path());
    ASSERT_TRUE(run.send(std::string(static_cast<std::size_t>(night), 'x')));
    // Killed once it waits for the key after its next record, whose entry is then in the log:
    // night n leaves n + 1 entries, so the two nights' logs differ. Killed on its way there,
    // both nights could leave two, and the second log, the same bytes as the first, would
    // rightly not be added again: RATIOUNF.LOG already ends in it, as after a run that kept a
    // log and could not empty it.
    const std::size_t entries = static_cast<std::size_t>(night) + 1;
    waitForEntries(run, dir, entries);
    run.kill(SIGKILL);
    run.wait();
    const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
    ASSERT_EQ(testing::occurrences(log, " OLDSEC:"), entries) << log;
    ASSERT_EQ(log.find("TOTAL # OF"), std::string::npos) << log;
    killedLogs.push_back(log);
    if (night == 2) {
      EXPECT_EQ(TempDir::read(dir.file("RATIOUNF.LOG")), killedLogs[0]);
    }
  }

  setUpBoard(dir, tenLeeches());
  auto result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_NE(result.errors.find("RATIOMON.LOG held the entry lines of a run that did not finish"),
            std::string::npos)
      << result.errors;
  EXPECT_EQ(TempDir::read(dir.file("RATIOUNF.LOG")), killedLogs[0] + killedLogs[1]);
  const std::string finished = TempDir::read(dir.file("RATIOMON.LOG"));
  EXPECT_NE(finished.find("TOTAL # OF UNLEECHES"), std::string::npos) << finished;

  setUpBoard(dir, tenLeeches());
  result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(TempDir::read(dir.file("RATIOUNF.LOG")), killedLogs[0] + killedLogs[1]);
  EXPECT_EQ(TempDir::read(dir.file("RATIOMON.LOG")), finished) << "replaced by the same night";
}

}  // namespace
}  // namespace ratiomon
