// The built program, run as an operator would run it: in a fresh folder, with no terminal.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/board_builder.h"
#include "support/io_faults.h"
#include "support/piped_program.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::ProgramRun;
using testing::TempDir;

const std::string kConfigMissing = "COULD NOT FIND 'RATIOMON.CFG' IN CURRENT DIRECTORY...";
const std::string kRunFailed = "ERROR READING 'RATIOMON.CFG' VALUES. CHECK FILE AND RUN AGAIN...";
const std::string kRule(65, '-');

std::string todayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

ProgramRun::Result runIn(const TempDir& dir, const std::string& input = "/dev/null") {
  ProgramRun program{testing::ratiomonBinary(), {}, dir.path(), input};
  return program.run();
}

// The first line of what the program wrote, without its line end.
std::string firstLine(const std::string& text) {
  return text.substr(0, text.find(testing::programText("\n")));
}

// The example board with its text fields blanked, so the final screen shows every label.
std::string cleanBoard() {
  std::string bytes = BoardBuilder::exampleBoard();
  for (std::size_t at = 0; at < bytes.size(); at += RecordLength) {
    UserRecord record;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), RecordLength,
                record.bytes().begin());
    for (const FieldRange& range : RecordLayout::ranges) {
      if (range.encoding == FieldEncoding::text && range.field != RecordField::username) {
        record.storeText(range.field, "");
      }
    }
    bytes.replace(at, RecordLength, BoardBuilder::bytes(record));
  }
  return bytes;
}

void writeConfig(const TempDir& dir, const std::string& levels = "10\r\n10\r\n20\r\n50\r\n") {
  TempDir::write(dir.file("RATIOMON.CFG"), "USERS.DAT\r\nUPLOAD TO RAISE YOUR ACCESS\r\n" + levels);
}

TEST(RatiomonBinaryTest, WithoutAConfigurationItSaysSoAndTouchesNothing) {
  TempDir dir;
  TempDir::write(dir.file("RATIOMON.LOG"), "an older log\r\n");
  const auto result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(firstLine(result.output), kConfigMissing);
  EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << "no escape sequence off a terminal";
  EXPECT_EQ(TempDir::read(dir.file("RATIOMON.LOG")), "an older log\r\n");
  EXPECT_FALSE(TempDir::exists(dir.file("USERS.DAT")));
}

TEST(RatiomonBinaryTest, AConfigurationOfFiveLinesIsRejected) {
  TempDir dir;
  TempDir::write(dir.file("RATIOMON.CFG"), "USERS.DAT\r\nNOTE\r\n10\r\n10\r\n20\r\n");
  const auto result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(firstLine(result.output), kRunFailed);
  EXPECT_FALSE(TempDir::exists(dir.file("RATIOMON.LOG")));
}

TEST(RatiomonBinaryTest, AMissingUserFileIsCreatedEmpty) {
  TempDir dir;
  writeConfig(dir);
  const auto result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 3) << "a run over no users warns";
  EXPECT_EQ(result.errors,
            testing::programText("ratiomon: warning: the user file \"USERS.DAT\" (line 1 of "
                                 "RATIOMON.CFG) did not exist, so this run created it empty and "
                                 "found no users\n"));
  ASSERT_TRUE(TempDir::exists(dir.file("USERS.DAT")));
  EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), "");
  const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
  EXPECT_NE(log.find("TOTAL # OF USERS ---------> 0 \r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("TOTAL # OF LEECHES -------> 0 ( 0 %)\r\n"), std::string::npos) << log;
}

// The example run: the log byte for byte, and the user file byte for byte.
TEST(RatiomonBinaryTest, TheExampleRun) {
  TempDir dir;
  writeConfig(dir);
  const std::string before = BoardBuilder::exampleBoard();
  TempDir::write(dir.file("USERS.DAT"), before);
  const auto result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(TempDir::read(dir.file("RATIOMON.LOG")),
            "RATIOMON.LOG - KEST LEECH CHECKER LOG FILE - RUN DATE: " + todayText() + "\r\n" +
                kRule + "\r\n\r\n" +
                "NIGHT OWL            LEECH OLDSEC: 30  NEWSEC: 10  #DL: 15  #UL: 0 \r\n"
                "GREEN FROG       * UNLEECH OLDSEC: 10  NEWSEC: 20  #DL: 3  #UL: 2 \r\n"
                "OLD MILLER           LEECH OLDSEC: 10  NEWSEC: 10  #DL: 40  #UL: 0 \r\n" +
                kRule + "\r\n\r\n" +
                "TOTAL # OF USERS ---------> 5 \r\n\r\n"
                "TOTAL # OF LEECHES -------> 2 ( 40 %)\r\n\r\n"
                "TOTAL # OF NEW LEECHES ---> 1 \r\n\r\n"
                "TOTAL # OF UNLEECHES -----> 1 \r\n");

  std::string expected = before;
  auto change = [&](int n, int security, int expire, const std::string& note) {
    UserRecord record;
    std::copy_n(expected.begin() + (n - 1) * RecordLength, RecordLength, record.bytes().begin());
    record.storeInt16(RecordField::security, static_cast<float>(security));
    record.storeInt16(RecordField::expireSecurity, static_cast<float>(expire));
    record.storeText(RecordField::statusNote, note);
    expected.replace((n - 1) * RecordLength, RecordLength, BoardBuilder::bytes(record));
  };
  change(2, 10, 10, "UPLOAD TO RAISE YOUR ACCESS");
  change(3, 20, 10, "");
  change(4, 10, 10, "UPLOAD TO RAISE YOUR ACCESS");
  EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), expected);
}

TEST(RatiomonBinaryTest, RecordsAndATailAreCountedButOnlyWholeRecordsWalked) {
  struct Case {
    std::size_t tail;
    const char* users;
  };
  for (const Case& c : {Case{0, " 5 "}, Case{1, " 5.000854 "}, Case{1169, " 5.999146 "}}) {
    TempDir dir;
    writeConfig(dir);
    const std::string board = BoardBuilder::exampleBoard() + std::string(c.tail, '\xEE');
    TempDir::write(dir.file("USERS.DAT"), board);
    const auto result = runIn(dir);
    // A tail is counted but never judged, which the run warns of, as the preview does.
    if (c.tail == 0) {
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.errors, "");
    } else {
      EXPECT_EQ(result.exitStatus, 3);
      EXPECT_EQ(result.errors,
                testing::programText(
                    "ratiomon: warning: the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) is " +
                    std::to_string(board.size()) +
                    " bytes, not a whole number of 1170-byte records: its last " +
                    std::to_string(c.tail) + " bytes are counted but never judged\n"));
    }
    const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
    EXPECT_NE(log.find("TOTAL # OF USERS --------->" + std::string(c.users) + "\r\n"),
              std::string::npos)
        << log;
    const std::string after = TempDir::read(dir.file("USERS.DAT"));
    EXPECT_EQ(after.size(), board.size());
    EXPECT_EQ(after.substr(5 * RecordLength), std::string(c.tail, '\xEE'));
  }
}

TEST(RatiomonBinaryTest, ALogThatCannotBeCreatedStopsTheRunBeforeTheWalk) {
  TempDir dir;
  writeConfig(dir);
  const std::string before = BoardBuilder::exampleBoard();
  TempDir::write(dir.file("USERS.DAT"), before);
  ASSERT_EQ(mkdir(dir.file("RATIOMON.LOG").c_str(), 0755), 0);
  const auto result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(firstLine(result.output), kRunFailed);
  EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), before);
  // Nobody sees the screen, so standard error names the cause in one line (the system's
  // reason after the colon is the system's own wording).
  const std::string cause =
      "ratiomon: RATIOMON.LOG cannot be created or replaced in the current "
      "folder: ";
  EXPECT_EQ(result.errors.rfind(cause, 0), 0u) << result.errors;
  EXPECT_EQ(result.errors.find(testing::programText("\n")),
            result.errors.size() - testing::programText("\n").size())
      << "one line: " << result.errors;
}

// Whatever the argument but the two questions, a run does not start: a `ratiomon -h` must never
// demote anyone.
TEST(RatiomonBinaryTest, AnyArgumentIsRefusedAndNothingIsTouched) {
  const std::vector<std::string> argumentLists[] = {
      {"-h"}, {"--HELP"}, {"-V"}, {"USERS.DAT"}, {"--version", "USERS.DAT"}};
  for (const auto& arguments : argumentLists) {
    SCOPED_TRACE(arguments.front());
    TempDir dir;
    writeConfig(dir);
    const std::string before = BoardBuilder::exampleBoard();
    TempDir::write(dir.file("USERS.DAT"), before);
    ProgramRun program{testing::ratiomonBinary(), arguments, dir.path()};
    const auto result = program.run();
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors,
              testing::programText("usage: ratiomon (no arguments; run it in the folder that "
                                   "holds RATIOMON.CFG; ratiomon --help tells more)\n"));
    EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), before);
    EXPECT_FALSE(TempDir::exists(dir.file("RATIOMON.LOG")));
  }
}

TEST(RatiomonBinaryTest, ALevelTooLargeForARecordFailsAtTheFirstLeech) {
  TempDir dir;
  writeConfig(dir, "10\r\n40000\r\n20\r\n50\r\n");
  const std::string before = BoardBuilder::exampleBoard();
  TempDir::write(dir.file("USERS.DAT"), before);
  const auto result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(firstLine(result.output), kRunFailed);
  EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), before);
  const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
  EXPECT_NE(log.find("NIGHT OWL            LEECH OLDSEC: 30  NEWSEC: 40000  #DL: 15  #UL: 0 \r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("TOTAL # OF LEECHES -------> 1 ( 20 %)\r\n"), std::string::npos) << log;
}

// Off a terminal the final screen is written once as text, for a scheduled run's mail. The
// demo board has clean text fields: the example board's seeded bytes hold control codes that
// move the cursor or clear the screen, and the labels would not survive them.
TEST(RatiomonBinaryTest, OffATerminalTheFinalScreenIsWrittenAsText) {
  TempDir dir;
  for (const char* name : {"USERS.DAT", "RATIOMON.CFG"}) {
    TempDir::write(dir.file(name), TempDir::read(testing::sourcePath("demo/") + name));
  }
  const auto result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output.find('\x1b'), std::string::npos);
  EXPECT_NE(result.output.find(" RECORD #:    20 OF 20"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find(" LEECHES:     8 ( 40 %)"), std::string::npos) << result.output;
}

// The generator of the build under test (RATIOMON_MAKE_BOARD_PROGRAM, which a cross build sets
// to its own under the emulator) makes the same board on every host.
TEST(RatiomonBinaryTest, TheShippedDemoBoardIsWhatTheGeneratorMakes) {
  TempDir dir;
  const char* given = std::getenv("RATIOMON_MAKE_BOARD_PROGRAM");
  const std::string makeBoard = given != nullptr && *given != '\0' ? given : RATIOMON_MAKE_BOARD;
  ProgramRun generator{makeBoard, {"demo", dir.path()}, dir.path()};
  ASSERT_EQ(generator.run().exitStatus, 0);
  for (const char* name : {"USERS.DAT", "RATIOMON.CFG"}) {
    EXPECT_EQ(TempDir::read(dir.file(name)), TempDir::read(testing::sourcePath("demo/") + name))
        << name;
  }
}

}  // namespace
}  // namespace ratiomon

namespace ratiomon {
namespace {

// With standard input from a file, each record's poll takes its next byte; at the end of the
// input there is no key, and the walk goes on to the end of the user file.
TEST(RatiomonBinaryTest, RedirectedInputIsReadOneBytePerRecord) {
  struct Case {
    std::string input;
    const char* lastRecord;
  };
  const Case cases[] = {
      {"\x1b", " RECORD #:    1 OF 5 "},
      {"ab\x1b", " RECORD #:    3 OF 5 "},
      {"", " RECORD #:    5 OF 5 "},
      {"abc", " RECORD #:    5 OF 5 "},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeConfig(dir);
    TempDir::write(dir.file("USERS.DAT"), cleanBoard());
    TempDir::write(dir.file("keys"), c.input);
    const auto result = runIn(dir, dir.file("keys"));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.output.find(c.lastRecord), std::string::npos) << result.output;
    EXPECT_NE(TempDir::read(dir.file("RATIOMON.LOG")).find("TOTAL # OF UNLEECHES ----->"),
              std::string::npos);
  }
}

TEST(RatiomonBinaryTest, AByteZeroOnRedirectedInputIsARunFailure) {
  TempDir dir;
  writeConfig(dir);
  TempDir::write(dir.file("USERS.DAT"), cleanBoard());
  TempDir::write(dir.file("keys"), std::string(1, '\0'));
  const auto result = runIn(dir, dir.file("keys"));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(firstLine(result.output), kRunFailed);
  EXPECT_NE(TempDir::read(dir.file("RATIOMON.LOG")).find("TOTAL # OF LEECHES -------> 0 ( 0 %)"),
            std::string::npos);
}

// A log on a full disk: its first entry line fails, the run trap fires, the summary fails too,
// and the failure report follows the final screen.
TEST(RatiomonBinaryTest, AFullDiskEndsInTheFailureReport) {
  TempDir dir;
  writeConfig(dir);
  const std::string before = BoardBuilder::exampleBoard();
  TempDir::write(dir.file("USERS.DAT"), before);
  ASSERT_EQ(symlink("/dev/full", dir.file("RATIOMON.LOG").c_str()), 0);
  const auto result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(firstLine(result.output), kRunFailed);
  const std::string lineEnd = testing::programText("\n");
  const std::string report =
      lineEnd + "Disk full in line No line number in module RATIOMON at address ";
  const std::size_t at = result.output.find(report);
  ASSERT_NE(at, std::string::npos) << result.output;
  const std::string location = result.output.substr(at + report.size());
  EXPECT_EQ(location.size(), 9 + lineEnd.size()) << location;
  EXPECT_EQ(location[4], ':');
  EXPECT_EQ(location.substr(0, 9).find_first_not_of("0123456789ABCDEF:"), std::string::npos)
      << location;
  EXPECT_EQ(location.substr(9), lineEnd);
  EXPECT_EQ(result.output.find("Hit any key"), std::string::npos) << "not on a console";
  // The entry goes out before its record is written back, so none was.
  EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), before);
}

// A configuration that streams nothing but NUL bytes (a device, here /dev/zero) reads as one
// line that never ends; both programs fail on it by themselves once it has taken more than the
// longest line, saying what the line held, and nothing is written.
TEST(RatiomonBinaryTest, AConfigurationOfEndlessNulBytesFailsAsTooLong) {
  struct Case {
    std::string program;
    int exitStatus;
    std::string name;
  };
  const Case cases[] = {
      {testing::ratiomonBinary(), 1, "ratiomon: "},
      {testing::previewBinary(), 1, "ratiomon-preview: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    ASSERT_EQ(symlink("/dev/zero", dir.file("RATIOMON.CFG").c_str()), 0);
    const auto result = ProgramRun{c.program, {}, dir.path()}.run();
    EXPECT_EQ(result.signal, 0) << "it did not end by itself";
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.errors.find(c.name + "line 1 of RATIOMON.CFG"), result.errors.find(c.name))
        << result.errors;
    EXPECT_NE(result.errors.find(") holds only NUL bytes"), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("Unix line ends"), std::string::npos) << result.errors;
    EXPECT_FALSE(TempDir::exists(dir.file("USERS.DAT")));
    EXPECT_FALSE(TempDir::exists(dir.file("RATIOMON.LOG")));
  }
}

// A configuration coming through a FIFO, one NUL byte every 10 ms, would take minutes to reach
// the longest line: a stop ends its reading, and the run ends with status 0, nothing written.
TEST(RatiomonBinaryTest, AStopEndsTheReadingOfAConfigurationThatTrickles) {
  if (testing::programIsWindows()) {
    GTEST_SKIP() << "the Windows program knows no POSIX signals";
  }
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("RATIOMON.CFG").c_str(), 0600), 0);
    // Held open for writing by the test before the program starts, so its read waits for bytes.
    const int feed = ::open(dir.file("RATIOMON.CFG").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(feed, 0);
    testing::PipedProgram program(testing::ratiomonBinary(), {}, dir.path());
    ASSERT_TRUE(program.waitUntilOpened(dir.file("RATIOMON.CFG")));
    for (int i = 0; i < 20; ++i) {
      ASSERT_EQ(::write(feed, "", 1), 1);
      usleep(10000);
    }
    program.kill(signal);
    for (int i = 0; i < 20; ++i) {
      static_cast<void>(::write(feed, "", 1));
      usleep(10000);
    }
    const auto result = program.wait(30);
    ::close(feed);
    EXPECT_EQ(result.signal, signal) << "a stopped run ends by its stop, and not by a timeout";
    EXPECT_EQ(result.output, "") << "a run stopped this early shows nothing";
    EXPECT_FALSE(TempDir::exists(dir.file("USERS.DAT")));
    EXPECT_FALSE(TempDir::exists(dir.file("RATIOMON.LOG")));
  }
}

// The board cuts its file to two records right after the run has written record 6 back, on a
// board where every record changes: record 7, read ahead of the cut, is logged but not written
// back, the walk ends there, the file keeps the board's length, and standard error names the
// record.
TEST(RatiomonBinaryTest, AFileCutUnderARecordIsNotGrownAgain) {
  if (!testing::IoFaults::available()) {
    GTEST_SKIP() << "the cut is preloaded into this build's own Linux programs only";
  }
  TempDir dir;
  writeConfig(dir);
  std::string board;
  for (int n = 1; n <= 10; ++n) {
    board += BoardBuilder::bytes(
        BoardBuilder::record({"LEECH " + std::to_string(n), 30, 15, 0}, static_cast<unsigned>(n)));
  }
  TempDir::write(dir.file("USERS.DAT"), board);
  testing::IoFaults::Plan plan;
  plan.cutAt = 5 * static_cast<long long>(RecordLength);
  plan.cutTo = 2 * static_cast<long long>(RecordLength);
  ProgramRun::Result result;
  {
    testing::IoFaults cut(plan);
    result = runIn(dir);
  }
  EXPECT_EQ(result.exitStatus, 3) << "a warning";
  EXPECT_NE(firstLine(result.output), kRunFailed);
  EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")).size(), 2 * RecordLength) << "grown again";
  EXPECT_NE(result.errors.find("ratiomon: record 7 was logged but not written back"),
            std::string::npos)
      << result.errors;
  const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
  EXPECT_NE(log.find("LEECH 7 "), std::string::npos);
  EXPECT_EQ(log.find("LEECH 8 "), std::string::npos);
}

// A path's bytes name the file as the board's system reads them. On Windows that is the OEM
// code page of DOS and the board (437 under wine with LANG=C.UTF-8), so byte 0x82 is "é"
// and the host file "CAFé.DAT" is the one walked; on Linux the bytes are the name itself. Either
// way the file is walked where it stands and no file of another name is created in its place.
TEST(RatiomonBinaryTest, APathWithAByteAbove127NamesTheFileAsItsSystemReadsIt) {
  TempDir dir;
  TempDir::write(dir.file("RATIOMON.CFG"),
                 "CAF\x82.DAT\r\nUPLOAD TO RAISE YOUR ACCESS\r\n10\r\n10\r\n20\r\n50\r\n");
  const std::string hostName = testing::programIsWindows() ? "CAF\xC3\xA9.DAT" : "CAF\x82.DAT";
  const std::string board = BoardBuilder::exampleBoard();
  TempDir::write(dir.file(hostName), board);
  const auto result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(firstLine(result.output), kRunFailed);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names,
            (std::set<std::string>{"RATIOMON.CFG", "RATIOMON.JNL", "RATIOMON.LOG", hostName}));
  const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
  EXPECT_NE(log.find("TOTAL # OF USERS ---------> 5 \r\n"), std::string::npos) << log;
  EXPECT_NE(TempDir::read(dir.file(hostName)), board) << "its leeches were written back";
}

}  // namespace
}  // namespace ratiomon
