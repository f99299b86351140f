// Whole nights of the built ratiomon-nightly (or, under wine, ratiomon-nightly.exe), each beside
// a plain run of ratiomon over a copy of the same board: the night ends with the run's status,
// leaves the board as the run leaves it, files the run's log and output under the date of the
// log's header with the names sysops know, and adds one line to logs/NIGHTS.TXT for every night,
// refused and failed ones too. PATH holds stand-ins for ratiomon and ratiomon-nightly that mark
// any use: the night must need no program but itself.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/built_programs.h"
#include "support/io_faults.h"
#include "support/mounted_image.h"
#include "support/paused_program.h"
#include "support/piped_program.h"
#include "support/program_run.h"
#include "support/stopped_night.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace ratiomon {
namespace {

using testing::PipedProgram;
using testing::ProgramRun;
using testing::TempDir;

const std::string kDemoConfig = TempDir::read(testing::sourcePath("demo/RATIOMON.CFG"));
const std::string kDemoUsers = TempDir::read(testing::sourcePath("demo/USERS.DAT"));

// What a board's folder holds before a night: nothing where a file is not given.
struct Board {
  std::optional<std::string> config;
  std::optional<std::string> users;
  std::optional<std::string> log;
  std::optional<std::string> unfinished;  // RATIOUNF.LOG

  void lay(const TempDir& dir) const {
    const std::pair<const char*, const std::optional<std::string>*> files[] = {
        {"RATIOMON.CFG", &config},
        {"USERS.DAT", &users},
        {"RATIOMON.LOG", &log},
        {"RATIOUNF.LOG", &unfinished}};
    for (const auto& [name, bytes] : files) {
      if (*bytes) {
        TempDir::write(dir.file(name), **bytes);
      }
    }
  }
};

// A folder on PATH whose ratiomon and ratiomon-nightly only leave a mark: an installed program
// found on PATH must never stand in for the built one.
class StandIns {
 public:
  StandIns() {
    for (const char* name : {"ratiomon", "ratiomon-nightly", "ratiomon.exe"}) {
      const std::string path = bin_.file(name);
      TempDir::write(path, "#!/bin/sh\n: > '" + bin_.file("USED") + "'\nexit 0\n");
      ::chmod(path.c_str(), 0755);
    }
  }
  std::string path() const { return "PATH=" + bin_.path() + ":/usr/bin:/bin"; }
  bool used() const { return TempDir::exists(bin_.file("USED")); }

 private:
  TempDir bin_;
};

// The night as cron starts it: from another folder, the board's folder as the operand,
// standard input from the null device.
ProgramRun::Result night(const TempDir& board, const StandIns& standIns,
                         std::vector<std::string> options = {}) {
  TempDir home;
  options.insert(options.begin(), testing::programPath(board.path()));
  ProgramRun run{testing::nightlyBinary(), options, home.path()};
  run.environment = {standIns.path()};
  return run.run();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> found;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    std::string line = text.substr(from, end == std::string::npos ? end : end - from);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    found.push_back(line);
    from = end == std::string::npos ? text.size() : end + 1;
  }
  return found;
}

// "logs/NAME" as the program under test writes a name in logs/.
std::string inLogs(const std::string& name) {
  return (testing::programIsWindows() ? "logs\\" : "logs/") + name;
}

// The run date of a log's header, MM-DD-YYYY, as YYYY-MM-DD.
std::string headerDate(const std::string& log) {
  std::smatch date;
  const std::string first = log.substr(0, log.find('\r'));
  if (!std::regex_search(first, date, std::regex(R"(RUN DATE: (\d\d)-(\d\d)-(\d{4})$)"))) {
    return {};
  }
  return date[3].str() + "-" + date[1].str() + "-" + date[2].str();
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string configWith(const std::string& firstLine, const std::string& lineEnd) {
  return firstLine + lineEnd + "UPLOAD TO RAISE YOUR ACCESS" + lineEnd + "10" + lineEnd + "10" +
         lineEnd + "20" + lineEnd + "50" + lineEnd;
}

// Each night beside a plain run of ratiomon over a copy of its board.
TEST(NightlyTest, EachNightEndsAndIsFiledAsThePlainRunWent) {
  struct Case {
    const char* name;
    Board board;
    bool copyKept;  // with --keep-copy, BEFORE.DAT is the user file before the night
  };
  const std::string oldLog =
      "RATIOMON.LOG - KEST LEECH CHECKER LOG FILE - RUN DATE: 12-31-2026\r\n";
  const Case cases[] = {
      {"a good night", {kDemoConfig, kDemoUsers, {}, {}}, true},
      {"a night with a warning: no users", {kDemoConfig, std::string(), {}, {}}, true},
      {"a failed night: no RATIOMON.CFG", {{}, kDemoUsers, oldLog, {}}, false},
      {"a byte order mark", {"\xEF\xBB\xBF" + kDemoConfig, kDemoUsers, {}, {}}, true},
      {"CR-only line ends", {configWith("USERS.DAT", "\r"), kDemoUsers, {}, {}}, true},
      // The run takes the quotes as part of the name: no file of that name is there to keep.
      {"a quoted path", {configWith("\"USERS.DAT\"", "\r\n"), kDemoUsers, {}, {}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir alone;
    c.board.lay(alone);
    ProgramRun plain{testing::ratiomonBinary(), {}, alone.path()};
    const auto expected = plain.run();

    TempDir dir;
    c.board.lay(dir);
    const StandIns standIns;
    const auto result = night(dir, standIns, {"--keep-copy"});
    EXPECT_FALSE(standIns.used());
    EXPECT_EQ(result.exitStatus, expected.exitStatus) << result.errors;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), TempDir::read(alone.file("USERS.DAT")));

    const bool logWritten = expected.exitStatus == 0 || expected.exitStatus == 3;
    const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
    std::string date = headerDate(log);
    if (logWritten) {
      EXPECT_EQ(log, TempDir::read(alone.file("RATIOMON.LOG")));
    } else if (c.board.log) {
      EXPECT_EQ(log, *c.board.log) << "a night that failed left the log it found";
    }
    const std::vector<std::string> nights = lines(TempDir::read(dir.file("logs/NIGHTS.TXT")));
    ASSERT_EQ(nights.size(), 1u);
    if (!logWritten) {
      date = nights[0].substr(0, 10);  // the day the night ran
    }
    const char* suffix = expected.exitStatus == 0   ? ""
                         : expected.exitStatus == 3 ? "-WARNING"
                                                    : "-FAILED";
    const char* verdict = expected.exitStatus == 0   ? "good"
                          : expected.exitStatus == 3 ? "a warning"
                                                     : "failed";
    const std::string name = date + suffix;
    // A night that walked files its log and its journal, which stay in the folder too: the
    // journal is the night's undo.
    std::string kept = inLogs(name + ".OUT");
    if (logWritten) {
      kept = inLogs(name + ".LOG") + ", " + kept + ", " + inLogs(name + ".JNL");
      EXPECT_EQ(TempDir::read(dir.file("logs/" + name + ".LOG")), log);
      EXPECT_TRUE(TempDir::read(dir.file("logs/" + name + ".JNL")) ==
                  TempDir::read(dir.file("RATIOMON.JNL")))
          << "the night's journal filed as it stands";
    } else {
      EXPECT_FALSE(TempDir::exists(dir.file("logs/" + name + ".LOG")));
      EXPECT_FALSE(TempDir::exists(dir.file("logs/" + name + ".JNL")));
    }
    EXPECT_EQ(nights[0], name + ": status " + std::to_string(expected.exitStatus) + " (" + verdict +
                             "): " + kept);
    // The output is what the plain run wrote, its screen and then its lines on standard error.
    const std::string output = TempDir::read(dir.file("logs/" + name + ".OUT"));
    EXPECT_EQ(output,
              replaced(expected.output + expected.errors, testing::programPath(alone.path()),
                       testing::programPath(dir.path())));
    if (expected.exitStatus == 0) {
      EXPECT_EQ(result.errors, "");
    } else {
      EXPECT_NE(result.errors.find("ended with status " + std::to_string(expected.exitStatus) +
                                   " (" + verdict + "); kept " + kept),
                std::string::npos)
          << result.errors;
      EXPECT_NE(result.errors.find(output), std::string::npos) << "the output follows";
    }
    if (c.copyKept) {
      EXPECT_EQ(TempDir::read(dir.file("logs/BEFORE.DAT")), *c.board.users);
    } else {
      EXPECT_FALSE(TempDir::exists(dir.file("logs/BEFORE.DAT")));
    }
    EXPECT_FALSE(TempDir::exists(dir.file("logs/BEFORE.NEW")));
  }
}

// No dated file is ever written over: a name taken gets -2, -3 on, whether its .LOG, its .OUT
// or its .JNL is there; a RATIOUNF.LOG and a RATIOUNF.JNL the folder holds, the logs and the
// journals kept of unfinished nights, are moved into logs/ beside each night under one name,
// numbered the same way.
TEST(NightlyTest, RepeatedNightsOnOneDateTakeNamesOfTheirOwn) {
  TempDir dir;
  const StandIns standIns;
  Board{{}, kDemoUsers, {}, std::string("the first night's unfinished log\r\n")}.lay(dir);
  TempDir::write(dir.file("RATIOUNF.JNL"), "the first night's kept journal");
  ASSERT_EQ(night(dir, standIns).exitStatus, 1);
  std::vector<std::string> nights = lines(TempDir::read(dir.file("logs/NIGHTS.TXT")));
  ASSERT_EQ(nights.size(), 1u);
  const std::string date = nights[0].substr(0, 10);
  const std::string unfinished = date + "-RATIOUNF";
  // Stray files that hold the second failed night's name as a .LOG only, and the second kept
  // pair's as a .JNL only.
  TempDir::write(dir.file("logs/" + date + "-FAILED-2.LOG"), "a stray file");
  TempDir::write(dir.file("logs/" + unfinished + "-2.JNL"), "a stray journal");
  TempDir::write(dir.file("RATIOUNF.LOG"), "the second night's unfinished log\r\n");
  TempDir::write(dir.file("RATIOUNF.JNL"), "the second night's kept journal");
  ASSERT_EQ(night(dir, standIns).exitStatus, 1);
  EXPECT_FALSE(TempDir::exists(dir.file("RATIOUNF.LOG")));
  EXPECT_FALSE(TempDir::exists(dir.file("RATIOUNF.JNL")));
  // A kept journal without a kept log goes alone.
  TempDir::write(dir.file("RATIOUNF.JNL"), "the third night's kept journal");
  ASSERT_EQ(night(dir, standIns).exitStatus, 1);
  nights = lines(TempDir::read(dir.file("logs/NIGHTS.TXT")));
  ASSERT_EQ(nights.size(), 3u);
  EXPECT_EQ(nights[0], date + "-FAILED: status 1 (failed): " + inLogs(date + "-FAILED.OUT") + ", " +
                           inLogs(unfinished + ".LOG") + ", " + inLogs(unfinished + ".JNL"));
  EXPECT_EQ(nights[1], date + "-FAILED-3: status 1 (failed): " + inLogs(date + "-FAILED-3.OUT") +
                           ", " + inLogs(unfinished + "-3.LOG") + ", " +
                           inLogs(unfinished + "-3.JNL"));
  EXPECT_EQ(nights[2], date + "-FAILED-4: status 1 (failed): " + inLogs(date + "-FAILED-4.OUT") +
                           ", " + inLogs(unfinished + "-4.JNL"));
  const std::pair<std::string, std::string> filed[] = {
      {unfinished + ".LOG", "the first night's unfinished log\r\n"},
      {unfinished + ".JNL", "the first night's kept journal"},
      {unfinished + "-3.LOG", "the second night's unfinished log\r\n"},
      {unfinished + "-3.JNL", "the second night's kept journal"},
      {unfinished + "-4.JNL", "the third night's kept journal"},
      {date + "-FAILED-2.LOG", "a stray file"},
      {unfinished + "-2.JNL", "a stray journal"},
  };
  for (const auto& [name, bytes] : filed) {
    EXPECT_EQ(TempDir::read(dir.file("logs/" + name)), bytes) << name;
  }

  // Two good nights: the first one's copy stays as it was.
  Board{kDemoConfig, kDemoUsers, {}, {}}.lay(dir);
  ASSERT_EQ(night(dir, standIns).exitStatus, 0);
  const std::string first = TempDir::read(dir.file("RATIOMON.LOG"));
  const std::string day = headerDate(first);
  ASSERT_EQ(night(dir, standIns).exitStatus, 0);
  EXPECT_EQ(TempDir::read(dir.file("logs/" + day + ".LOG")), first);
  EXPECT_EQ(TempDir::read(dir.file("logs/" + day + "-2.LOG")),
            TempDir::read(dir.file("RATIOMON.LOG")));
  EXPECT_EQ(lines(TempDir::read(dir.file("logs/NIGHTS.TXT"))).size(), 5u);
}

// A night filed is a night that can be taken back from its files alone: ratiomon-undo given the
// journal in logs/ puts back every record it changed, also after a later night has replaced
// RATIOMON.JNL in the folder, and the board is as it was before, byte for byte.
TEST(NightlyTest, ANightIsTakenBackFromTheJournalItFiled) {
  TempDir dir;
  const StandIns standIns;
  Board{kDemoConfig, kDemoUsers, {}, {}}.lay(dir);
  ASSERT_EQ(night(dir, standIns).exitStatus, 0);
  const std::vector<std::string> nights = lines(TempDir::read(dir.file("logs/NIGHTS.TXT")));
  ASSERT_EQ(nights.size(), 1u);
  const std::string journal = nights[0].substr(0, nights[0].find(':')) + ".JNL";
  ASSERT_NE(nights[0].find(inLogs(journal)), std::string::npos) << nights[0];
  // The next night finds every leech demoted already, and writes them again as they are.
  ASSERT_EQ(night(dir, standIns).exitStatus, 0);
  ASSERT_FALSE(TempDir::read(dir.file("USERS.DAT")) == kDemoUsers);
  ASSERT_FALSE(TempDir::read(dir.file("RATIOMON.JNL")) ==
               TempDir::read(dir.file("logs/" + journal)));

  ProgramRun undo{testing::undoBinary(), {inLogs(journal)}, dir.path()};
  const auto undone = undo.run();
  EXPECT_EQ(undone.exitStatus, 0) << undone.errors;
  EXPECT_TRUE(TempDir::read(dir.file("USERS.DAT")) == kDemoUsers) << "the board as it was";
  EXPECT_NE(undone.output.find("ratiomon-undo: put back "), std::string::npos) << undone.output;
}

// A logs/ whose file system is full (a small image of its own mounted there, filled): the night
// ends with 1, leaves no dated file, whole or cut short, still tries its line in NIGHTS.TXT,
// which holds either that line whole or what it held, and says so. With --keep-copy no copy can
// be written, so there is no run, and the board is left as it was. Mounting needs root: the
// case is registered only where the tests run as root.
TEST(NightlyTest, AFullLogsFolderEndsTheNightWith1AndLeavesNoFileCutShort) {
  // Windows' words, where it has them; wine has none, and the failure's own text stands.
  const std::string noSpace = testing::programIsWindows()
                                  ? "(Disk full|There is not enough space on the disk\\.)"
                                  : "No space left on device";
  const auto holds = [](const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
  };
  struct Case {
    const char* name;
    std::optional<std::string> nights;  // NIGHTS.TXT before logs/ was filled
    bool keepCopy;
    bool lineAdded;  // the line fits where NIGHTS.TXT's blocks have room for it
  };
  const Case cases[] = {
      {"no NIGHTS.TXT yet", {}, false, false},
      {"a NIGHTS.TXT with room in its last block", "2027-01-02: an older night\r\n", false, true},
      // The line would begin in the last page's room and go on into a block there is none for.
      {"a NIGHTS.TXT whose last page is all but full", std::string(4090, 'n'), false, false},
      {"a night that keeps a copy", "2027-01-02: an older night\r\n", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir alone;
    Board{kDemoConfig, kDemoUsers, {}, {}}.lay(alone);
    ProgramRun plain{testing::ratiomonBinary(), {}, alone.path()};
    ASSERT_EQ(plain.run().exitStatus, 0);

    TempDir dir;
    TempDir images;
    Board{kDemoConfig, kDemoUsers, {}, {}}.lay(dir);
    const testing::MountedImage logs(images.file("logs.img"), dir.file("logs"), 512, "");
    ASSERT_EQ(logs.reason(), "");
    if (c.nights) {
      TempDir::write(dir.file("logs/NIGHTS.TXT"), *c.nights);
    }
    logs.fill("FILLER");
    const std::vector<std::string> names = TempDir::names(dir.file("logs"));
    const StandIns standIns;
    const auto result =
        night(dir, standIns,
              c.keepCopy ? std::vector<std::string>{"--keep-copy"} : std::vector<std::string>{});
    EXPECT_EQ(result.exitStatus, 1) << result.errors;
    EXPECT_FALSE(standIns.used());

    // Nothing new in logs/ but the line, or a NIGHTS.TXT that could be made and take none.
    std::vector<std::string> expected = names;
    if (!c.nights) {
      expected.push_back("NIGHTS.TXT");
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(TempDir::names(dir.file("logs")), expected);
    const std::string nights = TempDir::read(dir.file("logs/NIGHTS.TXT"));
    const std::string earlier = c.nights.value_or("");
    ASSERT_TRUE(nights.starts_with(earlier)) << nights.substr(0, 100);
    const std::string line = nights.substr(earlier.size());
    if (c.lineAdded) {
      EXPECT_TRUE(std::regex_match(
          line, std::regex(R"(\d{4}-\d\d-\d\d-FAILED: status 1 \()" +
                           std::string(c.keepCopy ? "failed" : "good") +
                           ", not filed whole: " + noSpace + R"(\): nothing\r?\n)")))
          << line;
    } else {
      EXPECT_EQ(line, "");
      EXPECT_TRUE(
          holds(result.errors, "cannot add the night's line to logs.NIGHTS\\.TXT: " + noSpace))
          << result.errors;
    }
    EXPECT_TRUE(holds(result.errors, "cannot file the night in logs.: " + noSpace))
        << result.errors;
    EXPECT_NE(result.errors.find("ended with status 1"), std::string::npos) << result.errors;
    if (c.keepCopy) {
      EXPECT_NE(result.errors.find("cannot keep a copy of the user file"), std::string::npos)
          << result.errors;
      EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), kDemoUsers) << "no run without a copy";
    } else {
      // The run was good, and its files are as a plain run leaves them.
      EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), TempDir::read(alone.file("USERS.DAT")));
      EXPECT_EQ(TempDir::read(dir.file("RATIOMON.LOG")), TempDir::read(alone.file("RATIOMON.LOG")));
    }
  }
}

// A sysop's hand run at work in the folder: the night is refused before it copies or changes
// anything, and still says so in logs/NIGHTS.TXT; the hand run goes on to its end undisturbed.
TEST(NightlyTest, ANightBesideAHandRunIsRefusedAndFiledAndChangesNothing) {
  TempDir alone;
  Board{kDemoConfig, kDemoUsers, {}, {}}.lay(alone);
  ASSERT_EQ((ProgramRun{testing::ratiomonBinary(), {}, alone.path()}.run().exitStatus), 0);

  TempDir dir;
  // The logs an earlier run kept are the hand run's folder's, and stay where they are.
  const std::string kept = "an earlier run's unfinished log\r\n";
  Board{kDemoConfig, kDemoUsers, {}, kept}.lay(dir);
  PipedProgram hand(testing::ratiomonBinary(), {}, dir.path());
  ASSERT_TRUE(hand.send("xxx"));
  hand.waitUntilTaken();
  // At its next key, with the next record written back: nothing more changes meanwhile.
  ASSERT_TRUE(hand.waitUntilReadingInput());
  const std::string handLog = TempDir::read(dir.file("RATIOMON.LOG"));
  const std::string users = TempDir::read(dir.file("USERS.DAT"));

  const StandIns standIns;
  const auto result = night(dir, standIns, {"--keep-copy"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.errors.find("RATIOMON.LOG is in use"), std::string::npos) << result.errors;
  EXPECT_TRUE(TempDir::read(dir.file("RATIOMON.LOG")).starts_with(handLog));
  EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), users);
  EXPECT_FALSE(TempDir::exists(dir.file("logs/BEFORE.DAT")));
  ASSERT_TRUE(TempDir::exists(dir.file("RATIOUNF.LOG"))) << "not taken by the refused night";
  EXPECT_EQ(TempDir::read(dir.file("RATIOUNF.LOG")), kept);
  const std::vector<std::string> nights = lines(TempDir::read(dir.file("logs/NIGHTS.TXT")));
  ASSERT_EQ(nights.size(), 1u);
  std::string refused = "refused: a run in progress";
  if (!testing::programIsWindows()) {
    refused += ", process " + std::to_string(hand.pid());
  }
  EXPECT_TRUE(
      std::regex_match(nights[0], std::regex(R"(\d{4}-\d\d-\d\d-FAILED: status 1 \()" + refused +
                                             R"(\): logs.\d{4}-\d\d-\d\d-FAILED\.OUT)")))
      << nights[0];
  EXPECT_NE(result.errors.find(refused), std::string::npos) << result.errors;

  hand.closeInput();
  const auto handResult = hand.wait();
  EXPECT_EQ(handResult.exitStatus, 0);
  EXPECT_EQ(TempDir::read(dir.file("RATIOMON.LOG")), TempDir::read(alone.file("RATIOMON.LOG")));
  EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), TempDir::read(alone.file("USERS.DAT")));
}

// Two nights at once in one folder: the first holds the lock from its start (here while it
// reads a RATIOMON.CFG that comes through a FIFO), so the second is refused, and both lines
// stand whole in NIGHTS.TXT.
TEST(NightlyTest, TwoNightsAtOnceFileOneRunAndOneRefusal) {
  TempDir dir;
  Board{{}, kDemoUsers, {}, {}}.lay(dir);
  const std::string fifo = dir.file("RATIOMON.CFG");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open for writing, so that the first night's read waits for what is written below.
  const int feed = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(feed, 0);
  const StandIns standIns;
  const std::string setPath = standIns.path();
  const char* before = std::getenv("PATH");
  const std::string savedPath = before == nullptr ? "" : before;
  ::setenv("PATH", setPath.substr(5).c_str(), 1);
  TempDir home;
  PipedProgram first(testing::nightlyBinary(), {testing::programPath(dir.path())}, home.path());
  ::setenv("PATH", savedPath.c_str(), 1);
  ASSERT_TRUE(first.waitUntilOpened(fifo));

  const auto second = night(dir, standIns);
  EXPECT_EQ(second.exitStatus, 1);
  std::vector<std::string> nights = lines(TempDir::read(dir.file("logs/NIGHTS.TXT")));
  ASSERT_EQ(nights.size(), 1u);
  EXPECT_NE(nights[0].find("status 1 (refused: a run in progress"), std::string::npos) << nights[0];

  ASSERT_EQ(::write(feed, kDemoConfig.data(), kDemoConfig.size()),
            static_cast<ssize_t>(kDemoConfig.size()));
  ::close(feed);
  first.closeInput();
  const auto result = first.wait();
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  nights = lines(TempDir::read(dir.file("logs/NIGHTS.TXT")));
  ASSERT_EQ(nights.size(), 2u);
  EXPECT_NE(nights[1].find(": status 0 (good): "), std::string::npos) << nights[1];
  EXPECT_FALSE(standIns.used());
}

// The command line: the board's folder, --keep-copy before or after it, the two questions, and
// nothing else; a folder that is not there is said, with no run and no line.
TEST(NightlyTest, TheCommandLineTakesTheFolderAndTheOptionOnly) {
  TempDir home;
  const StandIns standIns;
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* output;  // found in standard output
    const char* errors;  // found in standard error
  };
  const Case cases[] = {
      {{}, 2, "", "usage: ratiomon-nightly [--keep-copy] BOARD-FOLDER"},
      {{"--keep"}, 2, "", "usage: ratiomon-nightly"},
      {{"a", "b"}, 2, "", "usage: ratiomon-nightly"},
      {{"--keep-copy", "--keep-copy", "a"}, 2, "", "usage: ratiomon-nightly"},
      {{"--help"}, 0, "usage: ratiomon-nightly [--keep-copy] BOARD-FOLDER", ""},
      {{"--version"}, 0, "ratiomon-nightly ", ""},
      {{testing::programPath(home.file("missing"))},
       1,
       "",
       "ratiomon-nightly: cannot change to the board's folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "no arguments" : c.arguments[0]);
    ProgramRun run{testing::nightlyBinary(), c.arguments, home.path()};
    run.environment = {standIns.path()};
    const auto result = run.run();
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_NE(result.output.find(c.output), std::string::npos) << result.output;
    EXPECT_NE(result.errors.find(c.errors), std::string::npos) << result.errors;
    if (*c.output == '\0') {
      EXPECT_EQ(result.output, "");
    }
    if (*c.errors == '\0') {
      EXPECT_EQ(result.errors, "");
    }
  }
  EXPECT_FALSE(TempDir::exists(home.file("missing")));
  // An answer that cannot be written is no answer: a failure, and no night.
  for (const char* question : {"--help", "--version"}) {
    SCOPED_TRACE(std::string(question) + " on a full device");
    ProgramRun run{testing::nightlyBinary(), {question}, home.path()};
    run.environment = {standIns.path()};
    run.outputFile = "/dev/full";
    EXPECT_EQ(run.run().exitStatus, 1);
  }
  EXPECT_FALSE(standIns.used());
}

}  // namespace
}  // namespace ratiomon

namespace ratiomon {
namespace {

// A night of the built Linux program held right before its k-th fdatasync, with the lock in
// its hands, until the test lets it go on; PATH its stand-ins.
class PausedNight {
 public:
  PausedNight(const TempDir& board, int k, const StandIns& standIns)
      : program_(testing::nightlyBinary(), {board.path(), "--keep-copy"}, home_.path(), k,
                 standIns.path().substr(5)) {}
  bool paused() { return program_.paused(); }
  void kill(int signal) { program_.kill(signal); }
  void go() { program_.go(); }
  ProgramRun::Result wait() { return program_.wait(); }

 private:
  TempDir home_;
  testing::PausedProgram program_;
};

// The board of the paused nights: a killed run's log to keep, so that a night goes through
// every one of its syncs: the copy, the kept log, the log and the user file, the filed files.
void layPausedBoard(const TempDir& dir) {
  Board{kDemoConfig,
        kDemoUsers,
        std::string("RATIOMON.LOG - KEST LEECH CHECKER LOG FILE - RUN DATE: 01-02-2027\r\n") +
            "-----------------------------------------------------------------\r\n\r\n" +
            "A KILLED NIGHT'S     LEECH OLDSEC: 20 NEWSEC: 10 #DL: 30 #UL: 0 \r\n",
        {}}
      .lay(dir);
}

// At every sync of a night, from the copy before the walk to the line in NIGHTS.TXT, the night
// holds the folder's lock: a second night started there then is refused, and says so.
TEST(NightlyTest, ASecondNightIsRefusedAtEverySyncOfTheFirst) {
  if (!testing::IoFaults::available()) {
    GTEST_SKIP() << "the pause is preloaded into this build's own Linux programs only";
  }
  int k = 1;
  for (;; ++k) {
    SCOPED_TRACE("fdatasync " + std::to_string(k));
    TempDir dir;
    layPausedBoard(dir);
    const StandIns standIns;
    PausedNight first(dir, k, standIns);
    if (!first.paused()) {
      break;
    }
    const auto second = night(dir, standIns);
    EXPECT_EQ(second.exitStatus, 1) << second.errors;
    EXPECT_NE(second.errors.find("refused: a run in progress"), std::string::npos) << second.errors;
    first.go();
    const auto result = first.wait();
    EXPECT_EQ(result.exitStatus, 3) << result.errors;
    const std::vector<std::string> nights = lines(TempDir::read(dir.file("logs/NIGHTS.TXT")));
    EXPECT_EQ(nights.size(), 2u);
  }
  EXPECT_GE(k, 9) << "fewer syncs than a night makes";
}

// TERM, INT or HUP at any sync of a night: the walk stops as a run's does, with its summary
// written where it had begun; the night is filed all the same, its line says the stop, the
// process ends by that signal, and the copy of the user file is the whole one or none.
TEST(NightlyTest, AStopAtEverySyncIsFiledAndEndsTheNightByItsSignal) {
  if (!testing::IoFaults::available()) {
    GTEST_SKIP() << "the pause is preloaded into this build's own Linux programs only";
  }
  int k = 1;
  int stoppedNights = 0;
  int lateStops = 0;
  for (bool reached = true; reached; ++k) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE("fdatasync " + std::to_string(k) + ", signal " + std::to_string(signal));
      TempDir dir;
      layPausedBoard(dir);
      const StandIns standIns;
      PausedNight paused(dir, k, standIns);
      reached = paused.paused();
      if (!reached) {
        break;
      }
      paused.kill(signal);
      paused.go();
      const auto result = paused.wait();
      const std::vector<std::string> nights = lines(TempDir::read(dir.file("logs/NIGHTS.TXT")));
      ASSERT_EQ(nights.size(), 1u);
      // Only a stop that comes once the line is written finds the night over: it changes
      // nothing, and the line and the status agree.
      const std::string stopped = "status " + std::to_string(128 + signal) +
                                  " (stopped by signal " + std::to_string(signal) + "): ";
      if (result.signal == signal) {
        EXPECT_NE(nights[0].find(stopped), std::string::npos) << nights[0];
        ++stoppedNights;
      } else {
        EXPECT_EQ(result.exitStatus, 3) << result.errors;
        EXPECT_NE(nights[0].find(": status 3 (a warning): "), std::string::npos) << nights[0];
        ++lateStops;
      }
      testing::expectStoppedNightFiled(dir.path(), nights[0].substr(0, nights[0].find(':')),
                                       kDemoUsers);
      EXPECT_FALSE(standIns.used());
    }
  }
  EXPECT_GE(k, 9) << "fewer syncs than a night makes";
  // The last sync is the line's own: only there may a stop come too late.
  EXPECT_LE(lateStops, 3);
  EXPECT_GE(stoppedNights, 3 * (k - 3));
}

}  // namespace
}  // namespace ratiomon

namespace ratiomon {
namespace {

// The board's folder of a night by root or by the board's user, and a folder elsewhere holding
// what no night may touch: a file of the board's user's, which that user may write, and a file
// of root's, which every user may write.
struct RootScene {
  TempDir board;
  TempDir elsewhere;
  std::string own;
  std::string roots;
  std::string file(const std::string& name) const { return board.file(name); }
};

// Every name below a folder (links as links) with what each file holds, but for the lines a
// night adds to logs/NIGHTS.TXT.
std::string snapshot(const std::string& folder) {
  std::vector<std::string> seen;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::string item = entry.path().string().substr(folder.size());
    if (item == "/logs/NIGHTS.TXT") {
      continue;
    }
    if (entry.is_symlink()) {
      item += " -> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      item += " = " + TempDir::read(entry.path().string());
    }
    seen.push_back(item);
  }
  std::sort(seen.begin(), seen.end());
  std::string all;
  for (const std::string& item : seen) {
    all += item + "\n";
  }
  return all;
}

void plantLink(const std::string& target, const std::string& name) {
  std::filesystem::remove(name);
  ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0) << name;
}

void give(const std::string& path, unsigned owner) {
  ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
}

struct RootRow {
  const char* what;
  bool asRoot;  // a night by root; otherwise by the board's user, who owns the folder
  bool keepCopy;
  // After the board is laid (and, for the board's user, given to it): what is made here is
  // root's, another user to the board's.
  std::function<void(RootScene&)> arrange;
  int status;
  std::vector<std::string> errorsHold;
  // What the night changes: nothing at all (a refusal before anything is made), or the board
  // as a plain run leaves it; otherwise (a refusal by the lock or the nightly's own checks)
  // only logs/.
  enum class Board { untouched, run, logsOnly } board;
  const char* lineHolds;  // the night's line in logs/NIGHTS.TXT holds this; nullptr: no line
};

// Nights by root where another user could have planted a name, and names planted in logs/ by
// another user than the night's: every row checks the status, the words on standard error, the
// line in NIGHTS.TXT, and that nothing elsewhere changed. Root's nights are refused before they
// take anything that other user could have planted; a night refused before it makes anything
// makes nothing at all, and adds its line only to a NIGHTS.TXT that is there. Arranging another
// user's files needs root: the cases are registered only where the tests run as root.
TEST(NightlyRootTest, NothingIsTakenInLogsThatAnotherUserCouldHavePlanted) {
  ASSERT_TRUE(testing::runningAsRoot()) << "registered only where the tests run as root";
  const std::string sudo =
      "run it as that user, such as with sudo -u nobody ratiomon-nightly "
      "(and User=nobody in a systemd unit)";
  const std::string refused =
      "status 1 (refused: a night by root where another user could "
      "plant a name): ";
  const std::string linkOfRoots = "it is a symbolic link that belongs to the user \"root\"";
  const auto nightsOf = [](unsigned owner) {
    return [owner](RootScene& s) {
      std::filesystem::create_directory(s.file("logs"));
      TempDir::write(s.file("logs/NIGHTS.TXT"), "2027-01-02: an older night\r\n");
      give(s.file("logs"), owner);
      give(s.file("logs/NIGHTS.TXT"), owner);
    };
  };
  const RootRow rows[] = {
      {"root's night in a board folder of another user's, with its NIGHTS.TXT",
       true,
       true,
       [&](RootScene& s) {
         nightsOf(testing::kNobody)(s);
         testing::handToRunner(s.board.path());
       },
       1,
       {"ratiomon-nightly: this night is root's, and the folder \"",
        "\" belongs to the user \"nobody\"", "this night refused and ran nothing: " + sudo},
       RootRow::Board::untouched,
       refused.c_str()},
      {"root's night in a board folder of another user's, without logs/",
       true,
       false,
       [](RootScene& s) { testing::handToRunner(s.board.path()); },
       1,
       {"ratiomon-nightly: no line is added to logs/NIGHTS.TXT: logs does not exist, and a night "
        "by root that was refused creates nothing where another user could plant a name"},
       RootRow::Board::untouched,
       nullptr},
      {"root's night in a board folder of root's that others may write",
       true,
       false,
       [&](RootScene& s) {
         std::filesystem::create_directory(s.file("logs"));
         ASSERT_EQ(::chmod(s.board.path().c_str(), 01777), 0);
       },
       1,
       {"\" may be written by users other than root",
        "no line is added to logs/NIGHTS.TXT: it does not exist"},
       RootRow::Board::untouched,
       nullptr},
      {"root's night with a logs/ of another user's",
       true,
       false,
       nightsOf(testing::kNobody),
       1,
       {"this night is root's, and the folder \"", "/logs\" belongs to the user \"nobody\""},
       RootRow::Board::untouched,
       refused.c_str()},
      {"root's night with a NIGHTS.TXT of another user's",
       true,
       false,
       [&](RootScene& s) {
         nightsOf(0)(s);
         give(s.file("logs/NIGHTS.TXT"), testing::kNobody);
       },
       1,
       {"this night is root's, and the file \"", "/logs/NIGHTS.TXT\" belongs to the user"},
       RootRow::Board::untouched,
       refused.c_str()},
      // Asked before the copy reads the user file that it names.
      {"root's copy with a RATIOMON.CFG of another user's",
       true,
       true,
       [](RootScene& s) { give(s.file("RATIOMON.CFG"), testing::kNobody); },
       1,
       {"ratiomon-nightly: this night is root's, and RATIOMON.CFG belongs to the user \"nobody\""},
       RootRow::Board::logsOnly,
       refused.c_str()},
      {"root's copy of a user file of another user's",
       true,
       true,
       [](RootScene& s) { give(s.file("USERS.DAT"), testing::kNobody); },
       1,
       {"this night is root's, and the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) belongs "
        "to the user \"nobody\""},
       RootRow::Board::logsOnly,
       refused.c_str()},
      // Without a copy the run asks, and refuses in its own words.
      {"root's night with a RATIOMON.CFG of another user's",
       true,
       false,
       [](RootScene& s) { give(s.file("RATIOMON.CFG"), testing::kNobody); },
       1,
       {"ratiomon: this run is root's, and RATIOMON.CFG belongs to the user \"nobody\""},
       RootRow::Board::logsOnly,
       "status 1 (failed): "},
      // A BEFORE.NEW left with a second name for root's own file: the copy is a file of its own.
      {"root's copy over a BEFORE.NEW that is a hard link to root's file",
       true,
       true,
       [](RootScene& s) {
         std::filesystem::create_directory(s.file("logs"));
         ASSERT_EQ(::link(s.roots.c_str(), s.file("logs/BEFORE.NEW").c_str()), 0);
       },
       0,
       {},
       RootRow::Board::run,
       "status 0 (good): "},
      // Planted in the board's user's logs/ by root, another user to it.
      {"a link of another user's to the board's user's file as NIGHTS.TXT",
       false,
       false,
       [&](RootScene& s) {
         std::filesystem::create_directory(s.file("logs"));
         give(s.file("logs"), testing::kNobody);
         plantLink(s.own, s.file("logs/NIGHTS.TXT"));
       },
       1,
       {"cannot add the night's line to logs/NIGHTS.TXT: " + linkOfRoots},
       RootRow::Board::run,
       nullptr},
      {"a link of another user's to a folder elsewhere as logs",
       false,
       false,
       [&](RootScene& s) { plantLink(s.elsewhere.path(), s.file("logs")); },
       1,
       {"ratiomon-nightly: cannot make logs in ", ": Not a directory; no run tonight"},
       RootRow::Board::untouched,
       nullptr},
      {"a link of another user's to the board's user's file as BEFORE.NEW",
       false,
       true,
       [&](RootScene& s) {
         std::filesystem::create_directory(s.file("logs"));
         give(s.file("logs"), testing::kNobody);
         plantLink(s.own, s.file("logs/BEFORE.NEW"));
       },
       0,
       {},
       RootRow::Board::run,
       "status 0 (good): "},
      {"a link of another user's to the board's user's file as RATIOUNF.LOG",
       false,
       false,
       [&](RootScene& s) { plantLink(s.own, s.file("RATIOUNF.LOG")); },
       1,
       {"cannot file the night in logs/: " + linkOfRoots},
       RootRow::Board::run,
       "status 1 (good, not filed whole: it is a symbolic link"},
      {"NIGHTS.TXT a hard link to USERS.DAT",
       false,
       false,
       [&](RootScene& s) {
         std::filesystem::create_directory(s.file("logs"));
         ASSERT_EQ(::link(s.file("USERS.DAT").c_str(), s.file("logs/NIGHTS.TXT").c_str()), 0);
         testing::handToRunner(s.file("logs"));
       },
       1,
       {"cannot add the night's line to logs/NIGHTS.TXT: it is one file with the user file "
        "\"USERS.DAT\", which the night has open"},
       RootRow::Board::run,
       nullptr},
  };
  for (const RootRow& row : rows) {
    SCOPED_TRACE(std::string(row.what) + (row.keepCopy ? ", with --keep-copy" : ""));
    TempDir alone;
    Board{kDemoConfig, kDemoUsers, {}, {}}.lay(alone);
    ASSERT_EQ((ProgramRun{testing::ratiomonBinary(), {}, alone.path()}.run().exitStatus), 0);

    RootScene scene;
    Board{kDemoConfig, kDemoUsers, {}, {}}.lay(scene.board);
    scene.own = scene.elsewhere.file("OWN");
    scene.roots = scene.elsewhere.file("ROOTS");
    TempDir::write(scene.own, "the board's user's own file\n");
    TempDir::write(scene.roots, "root's own file\n");
    ASSERT_EQ(::chmod(scene.roots.c_str(), 0666), 0);
    if (!row.asRoot) {
      testing::handToRunner(scene.board.path());
      give(scene.own, testing::kNobody);
    }
    row.arrange(scene);
    const std::string elsewhere = snapshot(scene.elsewhere.path());
    const std::string board = snapshot(scene.board.path());
    // NIGHTS.TXT as the night finds it; one that is another file too is checked as that file.
    const auto nightsNow = [&scene]() -> std::optional<std::string> {
      const std::string path = scene.file("logs/NIGHTS.TXT");
      if (!TempDir::exists(path) || std::filesystem::is_symlink(path) ||
          std::filesystem::hard_link_count(path) > 1) {
        return std::nullopt;
      }
      return TempDir::read(path);
    };
    const std::optional<std::string> nightsBefore = nightsNow();

    TempDir home;
    const StandIns standIns;
    ProgramRun program{testing::nightlyBinary(), {scene.board.path()}, home.path()};
    if (row.keepCopy) {
      program.arguments.push_back("--keep-copy");
    }
    program.unprivileged = !row.asRoot;
    program.environment = {standIns.path()};
    const auto result = program.run();
    EXPECT_EQ(result.exitStatus, row.status) << result.errors;
    for (const std::string& words : row.errorsHold) {
      EXPECT_NE(result.errors.find(words), std::string::npos) << words << "\nin:\n"
                                                              << result.errors;
    }
    EXPECT_EQ(snapshot(scene.elsewhere.path()), elsewhere) << "nothing elsewhere changed";
    switch (row.board) {
      case RootRow::Board::untouched:
        EXPECT_EQ(snapshot(scene.board.path()), board) << "nothing made, opened or changed";
        break;
      case RootRow::Board::run:
        EXPECT_TRUE(TempDir::read(scene.file("USERS.DAT")) ==
                    TempDir::read(alone.file("USERS.DAT")))
            << "the user file as a plain run leaves it";
        break;
      case RootRow::Board::logsOnly:
        EXPECT_TRUE(TempDir::read(scene.file("USERS.DAT")) == kDemoUsers)
            << "the user file as it was";
        EXPECT_FALSE(TempDir::exists(scene.file("logs/BEFORE.DAT")));
        break;
    }
    const std::string nights = nightsNow().value_or("");
    const std::string earlier = nightsBefore.value_or("");
    ASSERT_TRUE(nights.starts_with(earlier)) << nights.substr(0, 200);
    const std::string line = nights.substr(earlier.size());
    if (row.lineHolds == nullptr) {
      EXPECT_EQ(line, "");
    } else {
      EXPECT_NE(line.find(row.lineHolds), std::string::npos) << line;
      EXPECT_EQ(lines(line).size(), 1u) << line;
    }
  }
}

}  // namespace
}  // namespace ratiomon
