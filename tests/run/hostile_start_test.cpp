// The built programs started the way schedulers, supervisors and careless scripts start them:
// standard descriptors closed, a FIFO where a file should be, a stop signal at any moment, stop
// signals blocked or ignored, in the background of a terminal or on a terminal that goes away.
// Each start is a row: how the program is started, what is done to it while it runs, and what
// it must leave behind. None may hang: each must end by itself within a few seconds of the last
// thing done to it.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "files/record_layout.h"
#include "support/board_builder.h"
#include "support/built_programs.h"
#include "support/io_faults.h"
#include "support/large_board.h"
#include "support/piped_program.h"
#include "support/program_run.h"
#include "support/pseudo_terminal.h"
#include "support/temp_dir.h"
#include "support/time_allowed.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::PipedProgram;
using testing::ProgramRun;
using testing::PseudoTerminal;
using testing::TempDir;

const std::string kRunFailed = "ERROR READING 'RATIOMON.CFG' VALUES. CHECK FILE AND RUN AGAIN...";
const std::string kConfig = "USERS.DAT\r\nUPLOAD TO RAISE YOUR ACCESS\r\n10\r\n10\r\n20\r\n50\r\n";
const std::string kOlderLog = "an older log\r\n";

// How long a program may take to end after the last thing done to it. A run of the small
// board takes milliseconds, and a stop cuts off any call that still blocks within a second.
constexpr int kSecondsToEnd = 5;

// What a run leaves behind.
struct Left {
  std::optional<std::string> users;  // none when the user file is not a regular file
  std::optional<std::string> log;    // none when there is no regular log file
  std::string output;
};

// The example board, its first byte an Escape: a run that took its keys from the user file
// would stop after the first record.
std::string board() {
  std::string bytes = BoardBuilder::exampleBoard();
  bytes[0] = '\x1b';
  return bytes;
}

// One start's folder and the test's ends of what it gives the program.
class Scene {
 public:
  Scene() {
    TempDir::write(dir.file("RATIOMON.CFG"), kConfig);
    TempDir::write(dir.file("USERS.DAT"), board());
    TempDir::write(dir.file("RATIOMON.LOG"), kOlderLog);
  }
  ~Scene() {
    for (int fd : {held, outputEnd, writeEnd}) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Puts a FIFO in place of a file.
  void fifo(const char* name) {
    std::filesystem::remove(dir.file(name));
    ASSERT_EQ(::mkfifo(dir.file(name).c_str(), 0600), 0);
  }

  // Gives the program a pipe as standard output that holds no more bytes, optionally left
  // non-blocking; the test keeps the reading end.
  void fullOutput(PipedProgram::Start& start, bool nonBlocking) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const std::string block(4096, 'f');
    for (std::size_t size = block.size(); size > 0; size /= 2) {
      while (::write(ends[1], block.data(), size) > 0) {
        prefill += static_cast<std::size_t>(size);
      }
    }
    ::fcntl(ends[1], F_SETFL, nonBlocking ? O_NONBLOCK : 0);
    outputEnd = ends[0];
    start.output = ends[1];
    writeEnd = ends[1];
  }

  // After the start: the program holds the writing end now; the test lets go of its copy so the
  // reader sees the end of the output when the program ends.
  void started() {
    if (writeEnd >= 0) {
      ::close(writeEnd);
      writeEnd = -1;
    }
  }

  // What comes through the output pipe after the bytes that filled it, up to its end.
  std::string drainOutput() {
    std::string bytes;
    char block[4096];
    for (ssize_t got; (got = ::read(outputEnd, block, sizeof block)) > 0;) {
      bytes.append(block, static_cast<std::size_t>(got));
    }
    return bytes.substr(std::min(prefill, bytes.size()));
  }

  // Waits until the log holds `log` whole: the run has closed it and is in its last steps.
  void waitForLog(const std::string& log) {
    const auto deadline = testing::deadlineAfter(30);
    while (regular("RATIOMON.LOG").value_or("") != log &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Whether something other than a regular file was laid in place of the file: its content is
  // then not compared.
  bool special(const char* name) const {
    return TempDir::exists(dir.file(name)) && !std::filesystem::is_regular_file(dir.file(name));
  }

  std::optional<std::string> regular(const char* name) const {
    if (!std::filesystem::is_regular_file(dir.file(name))) {
      return std::nullopt;
    }
    return TempDir::read(dir.file(name));
  }

  TempDir dir;
  PseudoTerminal terminal;
  int held = -1;       // the test's end of a FIFO laid in place of a file
  int outputEnd = -1;  // the test's end of a pipe given as standard output
  int writeEnd = -1;
  std::size_t prefill = 0;
  std::string drained;  // what drainOutput() gave
};

// What a run leaves in the folder of a plain start: a normal run, and one stopped by Escape
// after the third record, which is what a stop that lands while the program waits for the
// third record's key must leave as well.
Left reference(const std::string& keys) {
  Scene scene;
  TempDir::write(scene.dir.file("keys"), keys);
  ProgramRun program{testing::ratiomonBinary(), {}, scene.dir.path(), scene.dir.file("keys")};
  const auto result = program.run();
  EXPECT_EQ(result.exitStatus, 0);
  return {scene.regular("USERS.DAT"), scene.regular("RATIOMON.LOG"), result.output};
}

enum class Outcome {
  normal,          // the user file, the log and the output of a normal run
  stoppedAtThree,  // ... of the run stopped by Escape after record 3
  nothingWritten,  // the user file and the older log as they were, nothing shown
  refused,         // the run trap's message, the user file and the older log as they were
  reported,        // the failure report after the trap; the files as for nothingWritten
  previewRefused,  // ratiomon-preview: the message on standard error, status 1, no output
};

using Arrange = std::function<void(Scene&, PipedProgram::Start&)>;
using Act = std::function<void(Scene&, PipedProgram&)>;
using Check = std::function<void(Scene&, const Left& normal)>;

struct Row {
  const char* name;
  PipedProgram::Start start;
  Arrange arrange;  // after the folder is laid, before the start
  Act act;          // while it runs
  Outcome outcome;
  Check alsoCheck = nullptr;
  bool preview = false;
  // The stop signal the process ends by, after its finishing path; 0 when it exits.
  int endsBy = 0;
};

// Starts.
PipedProgram::Start closing(std::vector<int> descriptors) {
  PipedProgram::Start start;
  start.closed = std::move(descriptors);
  return start;
}

PipedProgram::Start blocking(std::vector<int> signals) {
  PipedProgram::Start start;
  start.blockedSignals = std::move(signals);
  return start;
}

PipedProgram::Start ignoring(std::vector<int> signals) {
  PipedProgram::Start start;
  start.ignoredSignals = std::move(signals);
  return start;
}

PipedProgram::Start underUmask(mode_t mask) {
  PipedProgram::Start start;
  start.umask = mask;
  return start;
}

PipedProgram::Start withoutTerm() {
  PipedProgram::Start start;
  start.withoutTerm = true;
  return start;
}

PipedProgram::Start inTheBackground() {
  PipedProgram::Start start;
  start.inputFromTerminal = true;
  start.background = true;
  return start;
}

// Acts.
void justRun(Scene&, PipedProgram& program) {
  program.closeInput();
}

// Two keys: the program has done records 1 and 2, and record 3, and waits for the key after
// it. Having taken the second key is not enough: until the program is in the read for the third,
// a stop may still find it checking for one after record 2, which ends the walk there.
void atTheThirdKey(PipedProgram& program) {
  ASSERT_TRUE(program.send("xx"));
  program.waitUntilTaken();
  ASSERT_TRUE(program.waitUntilReadingInput());
}

Act signalAtTheThirdKey(int signal) {
  return [signal](Scene&, PipedProgram& program) {
    atTheThirdKey(program);
    program.kill(signal);
  };
}

Act signalsThenEndOfInput(std::vector<int> signals) {
  return [signals](Scene&, PipedProgram& program) {
    atTheThirdKey(program);
    for (int signal : signals) {
      program.kill(signal);
    }
    program.closeInput();
  };
}

Act signalWhileTheConfigurationArrives(int signal) {
  return [signal](Scene& scene, PipedProgram& program) {
    ASSERT_TRUE(program.waitUntilOpened(scene.dir.file("RATIOMON.CFG")));
    program.kill(signal);
  };
}

Act signalInTheLastSteps(int signal, const std::string& log) {
  return [signal, log](Scene& scene, PipedProgram& program) {
    program.closeInput();
    scene.waitForLog(log);
    program.kill(signal);
  };
}

void hangUpAtTheThirdKey(Scene& scene, PipedProgram& program) {
  atTheThirdKey(program);
  scene.terminal.hangUp();
  program.closeInput();
}

// Arrangements.
Arrange fifoFor(const char* name) {
  return [name](Scene& scene, PipedProgram::Start&) { scene.fifo(name); };
}

// A FIFO as RATIOMON.CFG whose writer is there but writes nothing.
void silentConfiguration(Scene& scene, PipedProgram::Start&) {
  scene.fifo("RATIOMON.CFG");
  scene.held = ::open(scene.dir.file("RATIOMON.CFG").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(scene.held, 0);
}

// A FIFO as RATIOMON.LOG with a reader, which is given the log as it is written.
void readLogFifo(Scene& scene, PipedProgram::Start&) {
  scene.fifo("RATIOMON.LOG");
  scene.held = ::open(scene.dir.file("RATIOMON.LOG").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(scene.held, 0);
}

void logToNowhere(Scene& scene, PipedProgram::Start&) {
  std::filesystem::remove(scene.dir.file("RATIOMON.LOG"));
  std::filesystem::create_symlink("/dev/null", scene.dir.file("RATIOMON.LOG"));
}

Arrange fullOutput(bool nonBlocking) {
  return [nonBlocking](Scene& scene, PipedProgram::Start& start) {
    scene.fullOutput(start, nonBlocking);
  };
}

void onTheTerminal(Scene& scene, PipedProgram::Start& start) {
  start.terminal = scene.terminal.terminal();
}

// Checks beyond the outcome.
void theLogCameThroughTheFifo(Scene& scene, const Left& normal) {
  std::string log;
  char block[4096];
  for (ssize_t got; (got = ::read(scene.held, block, sizeof block)) > 0;) {
    log.append(block, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(log, normal.log);
}

void theScreenCameWhole(Scene& scene, const Left& normal) {
  EXPECT_EQ(scene.drained, normal.output);
}

void theLogIsPrivate(Scene& scene, const Left&) {
  struct stat status {};
  ASSERT_EQ(::stat(scene.dir.file("RATIOMON.LOG").c_str(), &status), 0);
  // The older log was removed first, so the run created this one under umask 077.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

void removeOlderLog(Scene& scene, PipedProgram::Start&) {
  std::filesystem::remove(scene.dir.file("RATIOMON.LOG"));
}

void expectLeft(const Scene& scene, const Left& left, const Left& expected, bool outputCaptured) {
  if (!scene.special("USERS.DAT")) {
    EXPECT_EQ(left.users, expected.users);
  }
  if (!scene.special("RATIOMON.LOG")) {
    EXPECT_EQ(left.log, expected.log);
  }
  if (outputCaptured) {
    EXPECT_EQ(left.output, expected.output);
  }
}

bool has(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

TEST(HostileStartTest, EveryStartEndsByItselfAndLosesNothing) {
  const Left normal = reference("");
  const Left stopped = reference("xx\x1b");
  const std::string log = normal.log.value_or("");
  const std::vector<int> stops = {SIGINT, SIGTERM, SIGHUP};

  const Row rows[] = {
      // A closed standard descriptor is opened on /dev/null before any file, so no file of the
      // run can take its number: keys are never read from the user file.
      {"standard input closed", closing({0}), nullptr, justRun, Outcome::normal},
      {"standard output closed", closing({1}), nullptr, justRun, Outcome::normal},
      {"standard error closed", closing({2}), nullptr, justRun, Outcome::normal},
      {"all three closed", closing({0, 1, 2}), nullptr, justRun, Outcome::normal},

      // No open waits: a FIFO without a writer is a configuration that ends at once, a user file
      // that cannot be read by position is refused when opened, a log nobody reads is refused.
      {"a FIFO as RATIOMON.CFG", {}, fifoFor("RATIOMON.CFG"), justRun, Outcome::refused},
      {"a FIFO as the user file", {}, fifoFor("USERS.DAT"), justRun, Outcome::refused},
      {"a FIFO as RATIOMON.LOG", {}, fifoFor("RATIOMON.LOG"), justRun, Outcome::refused},
      {"a FIFO as RATIOMON.LOG that is read",
       {},
       readLogFifo,
       justRun,
       Outcome::normal,
       theLogCameThroughTheFifo},
      {"RATIOMON.LOG a link to /dev/null", {}, logToNowhere, justRun, Outcome::normal},
      {"ratiomon-preview, a FIFO as RATIOMON.CFG",
       {},
       fifoFor("RATIOMON.CFG"),
       justRun,
       Outcome::previewRefused,
       nullptr,
       true},
      {"ratiomon-preview, a FIFO as the user file",
       {},
       fifoFor("USERS.DAT"),
       justRun,
       Outcome::previewRefused,
       nullptr,
       true},

      // A stop while the configuration is still to come ends the run with nothing written;
      // one while it waits for a key stops it as Escape would; one while the last screen is
      // waiting for a reader that does not read cuts the screen off, the files done.
      {"SIGINT while the configuration arrives",
       {},
       silentConfiguration,
       signalWhileTheConfigurationArrives(SIGINT),
       Outcome::nothingWritten,
       nullptr,
       false,
       SIGINT},
      {"SIGTERM while the configuration arrives",
       {},
       silentConfiguration,
       signalWhileTheConfigurationArrives(SIGTERM),
       Outcome::nothingWritten,
       nullptr,
       false,
       SIGTERM},
      {"SIGHUP while the configuration arrives",
       {},
       silentConfiguration,
       signalWhileTheConfigurationArrives(SIGHUP),
       Outcome::nothingWritten,
       nullptr,
       false,
       SIGHUP},
      {"SIGINT in the walk",
       {},
       nullptr,
       signalAtTheThirdKey(SIGINT),
       Outcome::stoppedAtThree,
       nullptr,
       false,
       SIGINT},
      {"SIGTERM in the walk",
       {},
       nullptr,
       signalAtTheThirdKey(SIGTERM),
       Outcome::stoppedAtThree,
       nullptr,
       false,
       SIGTERM},
      {"SIGHUP in the walk",
       {},
       nullptr,
       signalAtTheThirdKey(SIGHUP),
       Outcome::stoppedAtThree,
       nullptr,
       false,
       SIGHUP},
      {"SIGINT in the last steps",
       {},
       fullOutput(false),
       signalInTheLastSteps(SIGINT, log),
       Outcome::normal,
       nullptr,
       false,
       SIGINT},
      {"SIGTERM in the last steps",
       {},
       fullOutput(false),
       signalInTheLastSteps(SIGTERM, log),
       Outcome::normal,
       nullptr,
       false,
       SIGTERM},
      {"SIGHUP in the last steps",
       {},
       fullOutput(false),
       signalInTheLastSteps(SIGHUP, log),
       Outcome::normal,
       nullptr,
       false,
       SIGHUP},
      {"SIGTERM in the last steps, output left non-blocking",
       {},
       fullOutput(true),
       signalInTheLastSteps(SIGTERM, log),
       Outcome::normal,
       nullptr,
       false,
       SIGTERM},
      {"output left non-blocking and full, then read",
       {},
       fullOutput(true),
       [&log](Scene& scene, PipedProgram& program) {
         program.closeInput();
         scene.waitForLog(log);
         scene.drained = scene.drainOutput();
       },
       Outcome::normal,
       theScreenCameWhole},

      // Whatever mask the starter leaves, the stop signals reach the program; what the starter
      // ignores stays ignored, as nohup and background jobs of scripts expect.
      {"stop signals blocked, SIGTERM while the configuration arrives", blocking(stops),
       silentConfiguration, signalWhileTheConfigurationArrives(SIGTERM), Outcome::nothingWritten,
       nullptr, false, SIGTERM},
      {"stop signals blocked, SIGINT in the walk", blocking(stops), nullptr,
       signalAtTheThirdKey(SIGINT), Outcome::stoppedAtThree, nullptr, false, SIGINT},
      {"stop signals blocked, SIGTERM in the walk", blocking(stops), nullptr,
       signalAtTheThirdKey(SIGTERM), Outcome::stoppedAtThree, nullptr, false, SIGTERM},
      {"stop signals blocked, SIGHUP in the walk", blocking(stops), nullptr,
       signalAtTheThirdKey(SIGHUP), Outcome::stoppedAtThree, nullptr, false, SIGHUP},
      {"stop signals ignored", ignoring(stops), nullptr, signalsThenEndOfInput(stops),
       Outcome::normal},

      // Terminals: one that goes away, one the program is in the background of, none named.
      {"the terminal hangs up in the walk",
       {},
       onTheTerminal,
       hangUpAtTheThirdKey,
       Outcome::stoppedAtThree,
       nullptr,
       false,
       SIGHUP},
      {"the terminal hangs up, SIGHUP ignored", ignoring({SIGHUP}), onTheTerminal,
       hangUpAtTheThirdKey, Outcome::normal},
      {"in the background of its terminal, Escape typed ahead", inTheBackground(),
       [](Scene& scene, PipedProgram::Start& start) {
         start.terminal = scene.terminal.terminal();
         scene.terminal.type("\x1b\n");
       },
       justRun, Outcome::normal},
      // A log that fails after the trap fired ends in the failure report, which in the
      // background does not wait for a key: reading the terminal would stop the job. The
      // first entry line failed before its record was written back, so no record changed.
      {"in the background of its terminal, the failure report", inTheBackground(),
       [](Scene& scene, PipedProgram::Start& start) {
         start.terminal = scene.terminal.terminal();
         std::filesystem::remove(scene.dir.file("RATIOMON.LOG"));
         std::filesystem::create_symlink("/dev/full", scene.dir.file("RATIOMON.LOG"));
       },
       justRun, Outcome::reported},
      {"no TERM on a terminal", withoutTerm(), onTheTerminal, justRun, Outcome::normal},
      {"umask 077", underUmask(077), removeOlderLog, justRun, Outcome::normal, theLogIsPrivate},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Scene scene;
    PipedProgram::Start start = row.start;
    if (row.arrange) {
      row.arrange(scene, start);
    }
    const std::optional<std::string> usersBefore = scene.regular("USERS.DAT");
    const std::optional<std::string> logBefore = scene.regular("RATIOMON.LOG");
    PipedProgram program(row.preview ? testing::previewBinary() : testing::ratiomonBinary(), {},
                         scene.dir.path(), start);
    scene.started();
    row.act(scene, program);
    const auto result = program.wait(kSecondsToEnd);

    const Left left{scene.regular("USERS.DAT"), scene.regular("RATIOMON.LOG"), result.output};
    const bool outputCaptured = start.output < 0 && start.terminal < 0 && !has(start.closed, 1);
    // A stop ends the process by its own signal once the files are done, so that the starter
    // sees a stop; nothing else ends it but itself.
    EXPECT_EQ(result.signal, row.endsBy) << "it did not end by itself, or not by the stop";
    // A trap that fired or the failure report says 1; so does a preview that would fail.
    const bool failed = row.outcome == Outcome::refused || row.outcome == Outcome::reported ||
                        row.outcome == Outcome::previewRefused;
    if (row.endsBy == 0) {
      EXPECT_EQ(result.exitStatus, failed ? 1 : 0);
    }
    switch (row.outcome) {
      case Outcome::normal:
        expectLeft(scene, left, normal, outputCaptured);
        break;
      case Outcome::stoppedAtThree:
        expectLeft(scene, left, stopped, outputCaptured);
        break;
      case Outcome::nothingWritten:
      case Outcome::reported:
        expectLeft(scene, left, {usersBefore, logBefore, ""}, outputCaptured);
        break;
      case Outcome::refused:
        expectLeft(scene, left, {usersBefore, logBefore, left.output}, false);
        EXPECT_EQ(left.output.substr(0, left.output.find('\n')), kRunFailed);
        break;
      case Outcome::previewRefused:
        expectLeft(scene, left, {usersBefore, logBefore, ""}, true);
        // The message, then the preview's own line on the cause.
        EXPECT_EQ(result.errors.substr(0, result.errors.find('\n') + 1), kRunFailed + "\n");
        EXPECT_NE(result.errors.find("\nratiomon-preview: "), std::string::npos);
        break;
    }
    if (row.alsoCheck) {
      row.alsoCheck(scene, normal);
    }
  }
}

// The number of the record the final screen shows, 0 when it shows none.
int shownRecord(const std::string& screen) {
  const std::string label = "RECORD #:";
  const std::size_t at = screen.find(label);
  if (at == std::string::npos) {
    return 0;
  }
  const std::size_t digits = screen.find_first_not_of(' ', at + label.size());
  return digits == std::string::npos ? 0 : std::atoi(screen.c_str() + digits);
}

// A stop at a moment nobody chose, in the middle of a walk over a large board: the run ends
// as Escape after the record its last screen shows would have ended it, byte for byte.
TEST(HostileStartTest, AStopInTheMiddleOfALargeWalkEndsItAsEscapeWould) {
  constexpr int kRecords = 10000;
  TempDir boards;
  const std::string board = testing::largeBoard(boards.file("board"), kRecords, 12, 45, 35);
  std::mt19937 random(1996);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    TempDir dir;
    TempDir::write(dir.file("RATIOMON.CFG"), kConfig);
    TempDir::write(dir.file("USERS.DAT"), board);
    PipedProgram program(testing::ratiomonBinary(), {}, dir.path());
    program.closeInput();
    // A machine fast enough may finish the walk before the test sees it; the stop then comes
    // after the end and the run is whole, which the check below accepts as well.
    program.waitUntilOpened(dir.file("RATIOMON.LOG"));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    program.kill(signal);
    const auto result = program.wait(kSecondsToEnd);
    // Stopped, it ends by the stop's signal after its summary; a run already over exits.
    if (result.signal == 0) {
      ASSERT_EQ(result.exitStatus, 0);
    } else {
      ASSERT_EQ(result.signal, signal);
    }

    const int last = shownRecord(result.output);
    const std::string after = TempDir::read(dir.file("USERS.DAT"));
    if (last == 0) {
      EXPECT_EQ(after, board) << "stopped before the first record";
      continue;
    }
    TempDir expected;
    TempDir::write(expected.file("RATIOMON.CFG"), kConfig);
    TempDir::write(expected.file("USERS.DAT"), board);
    TempDir::write(expected.file("keys"), std::string(last - 1, 'x') + "\x1b");
    ProgramRun escaped{testing::ratiomonBinary(), {}, expected.path(), expected.file("keys")};
    const auto reference = escaped.run();
    EXPECT_EQ(result.output, reference.output);
    EXPECT_EQ(after, TempDir::read(expected.file("USERS.DAT"))) << "stopped at " << last;
    EXPECT_EQ(TempDir::read(dir.file("RATIOMON.LOG")),
              TempDir::read(expected.file("RATIOMON.LOG")));
  }
}

// A signal set of the program from /proc ("SigBlk:" the signals it holds back, "ShdPnd:" those
// sent to it that wait): 0 when it shows none or has ended.
unsigned long long signalSet(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("State:", 0) == 0 && line.find("zombie") != std::string::npos) {
      return 0;
    }
    if (line.rfind(field, 0) == 0) {
      return std::stoull(line.substr(field.size()), nullptr, 16);
    }
  }
  return 0;
}

unsigned long long blockedSignals(pid_t pid) {
  return signalSet(pid, "SigBlk:");
}

// A stop in the first moments, before the session's handlers are in: held back from the start
// of main, it waits for them, and the run ends with nothing written and then by that signal.
// The program is made to pause right before its handlers go in, and the signal sent once /proc
// shows the stop signals blocked; it must then wait there, pending, while the program lives,
// which is held there until the test has seen it pending.
TEST(HostileStartTest, AStopBeforeTheHandlersAreInEndsTheRunWithNothingWritten) {
  if (!testing::IoFaults::available()) {
    GTEST_SKIP() << "the pause is preloaded into this build's own Linux programs only";
  }
  const unsigned long long stops =
      (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1)) | (1ull << (SIGHUP - 1));
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    TempDir dir;
    TempDir::write(dir.file("RATIOMON.CFG"), kConfig);
    const std::string board = BoardBuilder::exampleBoard();
    TempDir::write(dir.file("USERS.DAT"), board);
    TempDir gate;
    std::optional<testing::IoFaults> paused;
    testing::IoFaults::Plan plan;
    plan.holdSignalsUntil = gate.file("go");
    paused.emplace(plan);
    PipedProgram program(testing::builtRatiomon(), {}, dir.path());
    paused.reset();
    program.closeInput();
    const auto deadline = testing::deadlineAfter(10);
    while ((blockedSignals(program.pid()) & stops) != stops &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(blockedSignals(program.pid()) & stops, stops) << "never held back";
    program.kill(signal);
    EXPECT_NE(signalSet(program.pid(), "ShdPnd:") & (1ull << (signal - 1)), 0u)
        << "ended by the default action at once";
    TempDir::write(gate.file("go"), "");
    const auto result = program.wait(kSecondsToEnd);
    EXPECT_EQ(result.signal, signal) << "a stopped run ends by its stop";
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), board);
    EXPECT_FALSE(TempDir::exists(dir.file("RATIOMON.LOG")));
  }
}

}  // namespace
}  // namespace ratiomon

namespace ratiomon {
namespace {

// How a run on a terminal ended that was sent a stop signal at one chosen call.
struct StoppedAtCall {
  bool paused = false;  // whether the run came to that call at all
  int signal = 0;       // the signal that ended it, 0 when it exited
  int exitStatus = -1;
  std::string output;  // what it wrote to its terminal
  bool modesBack = false;
};

// Runs ratiomon over the example board on a pseudo-terminal, its controlling terminal, with the
// preloaded pause right before the k-th call of `call`; there it is sent `signal` and let go on.
// Every wait is for an event (the pause's note, the program's end), never for a time.
StoppedAtCall stopAtCall(const std::string& call, int k, int signal) {
  TempDir dir;
  TempDir::write(dir.file("RATIOMON.CFG"), kConfig);
  TempDir::write(dir.file("USERS.DAT"), BoardBuilder::exampleBoard());
  const std::string note = dir.file("note");
  const std::string go = dir.file("go");
  if (::mkfifo(note.c_str(), 0600) != 0 || ::mkfifo(go.c_str(), 0600) != 0) {
    ADD_FAILURE() << "mkfifo";
    return {};
  }
  // Both ends of both held here, so that neither the program's opens nor these wait.
  const int noteFd = ::open(note.c_str(), O_RDWR | O_CLOEXEC);
  const int goFd = ::open(go.c_str(), O_RDWR | O_CLOEXEC);
  int master = -1;
  int terminal = -1;
  winsize window{25, 80, 0, 0};
  if (noteFd < 0 || goFd < 0 || ::openpty(&master, &terminal, nullptr, nullptr, &window) != 0) {
    ADD_FAILURE() << "cannot set up the terminal and the pause";
    return {};
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
  termios before{};
  ::tcgetattr(terminal, &before);
  // The program holds the other end of this pipe until it ends: its end of file says so.
  int alive[2];
  if (::pipe(alive) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  ::fcntl(alive[0], F_SETFD, FD_CLOEXEC);

  testing::IoFaults::Plan plan;
  plan.pauseCall = call;
  plan.pauseAt = k;
  plan.pauseNote = note;
  plan.pauseGo = go;
  std::optional<testing::IoFaults> faults(plan);
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(dir.path().c_str()) != 0 || ::setsid() < 0 ||
        ::ioctl(terminal, TIOCSCTTY, 0) != 0) {
      ::_exit(126);
    }
    ::dup2(terminal, 0);
    ::dup2(terminal, 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::close(alive[0]);
    testing::execProgram(testing::builtRatiomon(), {});
  }
  faults.reset();
  ::close(alive[1]);

  StoppedAtCall outcome;
  bool ended = false;
  char buffer[4096];
  while (!ended) {
    pollfd watched[] = {{master, POLLIN, 0}, {alive[0], POLLIN, 0}, {noteFd, POLLIN, 0}};
    if (::poll(watched, 3, -1) < 0) {
      continue;
    }
    if (watched[0].revents & POLLIN) {
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got > 0) {
        outcome.output.append(buffer, static_cast<std::size_t>(got));
      }
    }
    if (watched[2].revents & POLLIN) {
      char byte;
      if (::read(noteFd, &byte, 1) == 1) {
        outcome.paused = true;
        ::kill(child, signal);
        static_cast<void>(::write(goFd, "g", 1));
      }
    }
    ended = (watched[1].revents & (POLLIN | POLLHUP)) != 0 && !(watched[0].revents & POLLIN);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) {
    outcome.output.append(buffer, static_cast<std::size_t>(got));
  }
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  termios after{};
  ::tcgetattr(terminal, &after);
  outcome.modesBack = testing::sameModes(before, after);
  for (int fd : {noteFd, goFd, master, terminal, alive[0]}) {
    ::close(fd);
  }
  return outcome;
}

// Whether what the display turned off (`off`) was turned on again after its last time.
bool turnedBackOn(const std::string& output, std::string_view off, std::string_view on) {
  const std::size_t lastOff = output.rfind(off);
  return lastOff == std::string::npos || output.find(on, lastOff) != std::string::npos;
}

// Until the terminal is handed back, every stop signal is either held back or caught by a
// handler that leads to the terminal's restoring: sent at each call of the session's start and
// teardown that changes a handler, the signal mask or the modes, it leaves the terminal's
// modes as they were, the cursor shown and autowrap on, and the run ends by that signal.
TEST(HostileStartTest, AStopAtAnyCallOfTheTerminalSessionLeavesTheTerminalAsItWas) {
  if (!testing::IoFaults::available()) {
    GTEST_SKIP() << "the pause is preloaded into this build's own Linux programs only";
  }
  struct Call {
    const char* name;
    int fewest;  // calls a run on a terminal makes at least, so that none goes untried
  };
  for (const Call& call : {Call{"sigaction", 40}, Call{"sigprocmask", 4}, Call{"tcsetattr", 2}}) {
    int k = 1;
    for (;; ++k) {
      bool reached = false;
      for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(std::string(call.name) + " call " + std::to_string(k) + ", signal " +
                     std::to_string(signal));
        const StoppedAtCall outcome = stopAtCall(call.name, k, signal);
        if (!outcome.paused) {
          EXPECT_EQ(outcome.exitStatus, 0) << "a run nobody stopped ends well";
          continue;
        }
        reached = true;
        EXPECT_TRUE(outcome.modesBack) << "the terminal's modes were left changed";
        EXPECT_TRUE(turnedBackOn(outcome.output, "\x1b[?25l", "\x1b[?25h"))
            << "the cursor was left hidden";
        EXPECT_TRUE(turnedBackOn(outcome.output, "\x1b[?7l", "\x1b[?7h"))
            << "autowrap was left off";
        EXPECT_EQ(outcome.signal, signal) << "a stopped run ends by its stop";
      }
      if (!reached) {
        break;
      }
      ASSERT_LT(k, 1000) << "the pause never stopped coming";
    }
    EXPECT_GE(k - 1, call.fewest) << call.name << " was made fewer times than a session makes";
  }
}

}  // namespace
}  // namespace ratiomon
