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

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/built_programs.h"
#include "support/io_faults.h"
#include "support/piped_program.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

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
    std::string kept = inLogs(name + ".OUT");
    if (logWritten) {
      kept = inLogs(name + ".LOG") + ", " + kept;
      EXPECT_EQ(TempDir::read(dir.file("logs/" + name + ".LOG")), log);
    } else {
      EXPECT_FALSE(TempDir::exists(dir.file("logs/" + name + ".LOG")));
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

// No dated file is ever written over: a name taken gets -2, -3 on, whether its .LOG or its
// .OUT is there; a RATIOUNF.LOG the folder holds is moved into logs/ beside each night, numbered
// the same way.
TEST(NightlyTest, RepeatedNightsOnOneDateTakeNamesOfTheirOwn) {
  TempDir dir;
  const StandIns standIns;
  Board{{}, kDemoUsers, {}, std::string("the first night's unfinished log\r\n")}.lay(dir);
  ASSERT_EQ(night(dir, standIns).exitStatus, 1);
  std::vector<std::string> nights = lines(TempDir::read(dir.file("logs/NIGHTS.TXT")));
  ASSERT_EQ(nights.size(), 1u);
  const std::string date = nights[0].substr(0, 10);
  // A stray file that holds the second failed night's name, as a .LOG only.
  TempDir::write(dir.file("logs/" + date + "-FAILED-2.LOG"), "a stray file");
  TempDir::write(dir.file("RATIOUNF.LOG"), "the second night's unfinished log\r\n");
  ASSERT_EQ(night(dir, standIns).exitStatus, 1);
  EXPECT_FALSE(TempDir::exists(dir.file("RATIOUNF.LOG")));
  nights = lines(TempDir::read(dir.file("logs/NIGHTS.TXT")));
  ASSERT_EQ(nights.size(), 2u);
  const std::string unfinished = date + "-RATIOUNF";
  EXPECT_EQ(nights[0], date + "-FAILED: status 1 (failed): " + inLogs(date + "-FAILED.OUT") + ", " +
                           inLogs(unfinished + ".LOG"));
  EXPECT_EQ(nights[1], date + "-FAILED-3: status 1 (failed): " + inLogs(date + "-FAILED-3.OUT") +
                           ", " + inLogs(unfinished + "-2.LOG"));
  EXPECT_EQ(TempDir::read(dir.file("logs/" + unfinished + ".LOG")),
            "the first night's unfinished log\r\n");
  EXPECT_EQ(TempDir::read(dir.file("logs/" + unfinished + "-2.LOG")),
            "the second night's unfinished log\r\n");
  EXPECT_EQ(TempDir::read(dir.file("logs/" + date + "-FAILED-2.LOG")), "a stray file");

  // Two good nights: the first one's copy stays as it was.
  Board{kDemoConfig, kDemoUsers, {}, {}}.lay(dir);
  ASSERT_EQ(night(dir, standIns).exitStatus, 0);
  const std::string first = TempDir::read(dir.file("RATIOMON.LOG"));
  const std::string day = headerDate(first);
  ASSERT_EQ(night(dir, standIns).exitStatus, 0);
  EXPECT_EQ(TempDir::read(dir.file("logs/" + day + ".LOG")), first);
  EXPECT_EQ(TempDir::read(dir.file("logs/" + day + "-2.LOG")),
            TempDir::read(dir.file("RATIOMON.LOG")));
  EXPECT_EQ(lines(TempDir::read(dir.file("logs/NIGHTS.TXT"))).size(), 4u);
}

// A sysop's hand run at work in the folder: the night is refused before it copies or changes
// anything, and still says so in logs/NIGHTS.TXT; the hand run goes on to its end undisturbed.
TEST(NightlyTest, ANightBesideAHandRunIsRefusedAndFiledAndChangesNothing) {
  TempDir alone;
  Board{kDemoConfig, kDemoUsers, {}, {}}.lay(alone);
  ASSERT_EQ((ProgramRun{testing::ratiomonBinary(), {}, alone.path()}.run().exitStatus), 0);

  TempDir dir;
  Board{kDemoConfig, kDemoUsers, {}, {}}.lay(dir);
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
}

}  // namespace
}  // namespace ratiomon

namespace ratiomon {
namespace {

// A night of the built Linux program held right before its k-th fdatasync (tests/preload), with
// the lock in its hands, until the test lets it go on. Every wait is for an event: the pause's
// note, or the end of the program.
class PausedNight {
 public:
  PausedNight(const TempDir& board, int k, const StandIns& standIns) {
    const std::string note = gate_.file("note");
    const std::string go = gate_.file("go");
    if (::mkfifo(note.c_str(), 0600) != 0 || ::mkfifo(go.c_str(), 0600) != 0) {
      ADD_FAILURE() << "mkfifo";
      return;
    }
    // Both ends of both held here, so that neither the program's opens nor these wait.
    note_ = ::open(note.c_str(), O_RDWR | O_CLOEXEC);
    go_ = ::open(go.c_str(), O_RDWR | O_CLOEXEC);
    testing::IoFaults::Plan plan;
    plan.pauseCall = "fdatasync";
    plan.pauseAt = k;
    plan.pauseNote = note;
    plan.pauseGo = go;
    const std::optional<testing::IoFaults> faults(plan);
    const char* path = std::getenv("PATH");
    const std::string saved = path == nullptr ? "" : path;
    ::setenv("PATH", standIns.path().substr(5).c_str(), 1);
    program_.emplace(testing::nightlyBinary(),
                     std::vector<std::string>{board.path(), "--keep-copy"}, home_.path());
    ::setenv("PATH", saved.c_str(), 1);
  }
  ~PausedNight() {
    for (const int fd : {note_, go_}) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }
  PausedNight(const PausedNight&) = delete;
  PausedNight& operator=(const PausedNight&) = delete;

  // True once it pauses; false when it ended without coming to that call.
  bool paused() {
    for (;;) {
      pollfd note{note_, POLLIN, 0};
      if (::poll(&note, 1, 1) == 1) {
        char byte;
        return ::read(note_, &byte, 1) == 1;
      }
      if (!program_->running()) {
        return false;
      }
    }
  }
  void kill(int signal) { program_->kill(signal); }
  void go() { static_cast<void>(::write(go_, "g", 1)); }
  ProgramRun::Result wait() { return program_->wait(); }

 private:
  TempDir gate_;
  TempDir home_;
  int note_ = -1;
  int go_ = -1;
  std::optional<PipedProgram> program_;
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
      const std::string name = nights[0].substr(0, nights[0].find(':'));
      EXPECT_TRUE(TempDir::exists(dir.file("logs/" + name + ".OUT")));
      const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
      if (log.find("A KILLED NIGHT") == std::string::npos) {
        EXPECT_NE(log.find("TOTAL # OF UNLEECHES"), std::string::npos) << log;
        EXPECT_EQ(TempDir::read(dir.file("logs/" + name + ".LOG")), log);
      }
      if (TempDir::exists(dir.file("logs/BEFORE.DAT"))) {
        EXPECT_EQ(TempDir::read(dir.file("logs/BEFORE.DAT")), kDemoUsers);
      }
      EXPECT_FALSE(TempDir::exists(dir.file("logs/BEFORE.NEW")));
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
