// The table of exit statuses, through the built programs: for each row a board made for it, each
// program run on it, and its status, standard output and standard error. A scheduled night can
// then tell a good night, one with a warning, a failed one and a stopped one apart.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "files/record_layout.h"
#include "runtime/program_version.h"
#include "support/board_builder.h"
#include "support/built_programs.h"
#include "support/held_pipe.h"
#include "support/io_faults.h"
#include "support/occurrences.h"
#include "support/piped_program.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::ProgramRun;
using testing::TempDir;

enum class Program { ratiomon, preview };

std::string binary(Program program) {
  return program == Program::ratiomon ? testing::ratiomonBinary() : testing::previewBinary();
}

std::string nameOf(Program program) {
  return program == Program::ratiomon ? "ratiomon" : "ratiomon-preview";
}

void writeConfig(const TempDir& dir, const std::string& numbers = "10\r\n10\r\n20\r\n50\r\n") {
  TempDir::write(dir.file("RATIOMON.CFG"),
                 "USERS.DAT\r\nUPLOAD TO RAISE YOUR ACCESS\r\n" + numbers);
}

void goodBoard(const TempDir& dir) {
  writeConfig(dir);
  TempDir::write(dir.file("USERS.DAT"), BoardBuilder::exampleBoard());
}

const std::string kConfigMissing = "COULD NOT FIND 'RATIOMON.CFG' IN CURRENT DIRECTORY...";
const std::string kRunFailed = "ERROR READING 'RATIOMON.CFG' VALUES. CHECK FILE AND RUN AGAIN...";

// What a row expects of standard output and standard error: each text must be in it, and
// an empty list means it must be empty.
struct Row {
  const char* what;
  Program program;
  std::function<void(const TempDir&)> board;
  std::vector<std::string> arguments;
  int status;
  std::vector<std::string> outputHolds;
  std::vector<std::string> errorsHold;
  // Whether the row needs this build's own Linux programs (a fault preloaded into them).
  bool preloaded = false;
  // Standard output is a full device, which takes nothing (and is not captured).
  bool fullOutput = false;
};

void expectHolds(const std::string& text, const std::vector<std::string>& parts,
                 const char* stream) {
  if (parts.empty()) {
    EXPECT_EQ(text, "") << stream << " is empty";
  }
  for (const std::string& part : parts) {
    EXPECT_NE(text.find(testing::programText(part)), std::string::npos)
        << stream << " holds \"" << part << "\":\n"
        << text;
  }
}

TEST(ExitStatusTest, EachRowOfTheTableGivesItsStatus) {
  const std::string version = kProgramVersion;
  const std::string usage = " (no arguments; run it in the folder that holds RATIOMON.CFG; ";
  // Every row of the table --help gives, the stopped run's as its system shows that status.
  const std::vector<std::string> statusRows = {
      "Exit status:\n",
      "  0    the walk went to the end of the user file, or Escape stopped it\n",
      "  3    the same, with a warning on standard error: a setting, a file or the\n"
      "       window it took as it was, but that most likely is not what was meant\n",
      "  1    the run failed: a trap's message, or the failure report\n",
      "  2    an argument it does not take\n",
      testing::programIsWindows()
          ? "  -1073741510  (0xC000013A) stopped by Ctrl-C, Ctrl-Break or closing the window\n"
          : "  128+n  stopped by signal n (TERM, INT or HUP)\n"};
  const auto withStatusRows = [&](std::vector<std::string> texts) {
    texts.insert(texts.end(), statusRows.begin(), statusRows.end());
    return texts;
  };
  const auto missingUsers = [](const TempDir& dir) { writeConfig(dir); };
  const auto emptyUsers = [](const TempDir& dir) {
    writeConfig(dir);
    TempDir::write(dir.file("USERS.DAT"), "");
  };
  const auto noConfig = [](const TempDir&) {};
  const auto fiveLines = [](const TempDir& dir) {
    TempDir::write(dir.file("RATIOMON.CFG"), "USERS.DAT\r\nNOTE\r\n10\r\n10\r\n20\r\n");
  };
  const auto levelTooLarge = [](const TempDir& dir) {
    writeConfig(dir, "10\r\n40000\r\n20\r\n50\r\n");
    TempDir::write(dir.file("USERS.DAT"), BoardBuilder::exampleBoard());
  };
  const auto logOnFullDisk = [](const TempDir& dir) {
    goodBoard(dir);
    ASSERT_EQ(symlink("/dev/full", dir.file("RATIOMON.LOG").c_str()), 0);
  };
  // Every record a leech, and the board cuts its file to two records once record 7 was read.
  const auto cutUnderTheWalk = [](const TempDir& dir) {
    writeConfig(dir);
    std::string board;
    for (int n = 1; n <= 10; ++n) {
      board += BoardBuilder::bytes(BoardBuilder::record({"LEECH " + std::to_string(n), 30, 15, 0},
                                                        static_cast<unsigned>(n)));
    }
    TempDir::write(dir.file("USERS.DAT"), board);
  };

  const Row rows[] = {
      // Walked to the end of the file, nothing to warn of.
      {"a good board", Program::ratiomon, goodBoard, {}, 0, {" 5 OF 5 "}, {}},
      {"a good board", Program::preview, goodBoard, {}, 0, {"TOTAL # OF UNLEECHES"}, {}},
      // The same, with a warning.
      {"a missing user file",
       Program::ratiomon,
       missingUsers,
       {},
       3,
       {"RECORD #:"},
       {"ratiomon: warning: the user file \"USERS.DAT\""}},
      {"a missing user file",
       Program::preview,
       missingUsers,
       {},
       3,
       {"TOTAL # OF USERS ---------> 0 "},
       {"ratiomon-preview: warning: the user file \"USERS.DAT\""}},
      {"an empty user file",
       Program::ratiomon,
       emptyUsers,
       {},
       3,
       {"RECORD #:"},
       {"ratiomon: warning: the user file \"USERS.DAT\""}},
      {"an empty user file",
       Program::preview,
       emptyUsers,
       {},
       3,
       {"TOTAL # OF USERS ---------> 0 "},
       {"ratiomon-preview: warning: the user file \"USERS.DAT\""}},
      {"a board cut short under the walk",
       Program::ratiomon,
       cutUnderTheWalk,
       {},
       3,
       {"LEECH 7 ", "7 ( 70 %)"},
       {"ratiomon: record 7 was logged but not written back"},
       true},
      // A trap fired, or the failure report.
      {"no configuration",
       Program::ratiomon,
       noConfig,
       {},
       1,
       {kConfigMissing},
       {"ratiomon: RATIOMON.CFG cannot be opened"}},
      {"no configuration", Program::preview, noConfig, {}, 1, {}, {kConfigMissing}},
      {"a configuration of five lines",
       Program::ratiomon,
       fiveLines,
       {},
       1,
       {kRunFailed},
       {"ratiomon: RATIOMON.CFG ends after line 5"}},
      {"a configuration of five lines",
       Program::preview,
       fiveLines,
       {},
       1,
       {},
       {kRunFailed, "ratiomon-preview: RATIOMON.CFG ends after line 5"}},
      {"a leech level no record holds",
       Program::ratiomon,
       levelTooLarge,
       {},
       1,
       {kRunFailed},
       {"ratiomon: "}},
      {"a leech level no record holds",
       Program::preview,
       levelTooLarge,
       {},
       1,
       {"TOTAL # OF LEECHES -------> 1 "},
       {kRunFailed}},
      {"the failure report",
       Program::ratiomon,
       logOnFullDisk,
       {},
       1,
       {kRunFailed, "Disk full in line No line number in module RATIOMON at address "},
       {"ratiomon: "}},
      // An argument it does not take.
      {"an argument", Program::ratiomon, goodBoard, {"-x"}, 2, {}, {"usage: ratiomon" + usage}},
      {"an argument",
       Program::preview,
       goodBoard,
       {"-x"},
       2,
       {},
       {"usage: ratiomon-preview" + usage}},
      // The two questions, answered on standard output and nothing else done.
      {"--version", Program::ratiomon, goodBoard, {"--version"}, 0, {"ratiomon " + version}, {}},
      {"--version",
       Program::preview,
       goodBoard,
       {"--version"},
       0,
       {"ratiomon-preview " + version},
       {}},
      {"--help",
       Program::ratiomon,
       goodBoard,
       {"--help"},
       0,
       withStatusRows({"usage: ratiomon\n", "The manual: "}),
       {}},
      {"--help",
       Program::preview,
       goodBoard,
       {"--help"},
       0,
       withStatusRows({"usage: ratiomon-preview\n", "The manual: "}),
       {}},
      // An answer that cannot be written is no answer: a failure.
      {"--help on a full device", Program::ratiomon, goodBoard, {"--help"}, 1, {}, {}, false, true},
      {"--help on a full device", Program::preview, goodBoard, {"--help"}, 1, {}, {}, false, true},
      {"--version on a full device",
       Program::ratiomon,
       goodBoard,
       {"--version"},
       1,
       {},
       {},
       false,
       true},
      {"--version on a full device",
       Program::preview,
       goodBoard,
       {"--version"},
       1,
       {},
       {},
       false,
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(nameOf(row.program) + ", " + row.what);
    if (row.preloaded && !testing::IoFaults::available()) {
      continue;  // the fault is preloaded into this build's own Linux programs only
    }
    TempDir dir;
    row.board(dir);
    ProgramRun::Result result;
    {
      testing::IoFaults::Plan plan;
      if (row.preloaded) {
        plan.cutAt = 5 * static_cast<long long>(RecordLength);
        plan.cutTo = 2 * static_cast<long long>(RecordLength);
      }
      std::optional<testing::IoFaults> faults;
      if (row.preloaded) {
        faults.emplace(plan);
      }
      ProgramRun program{binary(row.program), row.arguments, dir.path()};
      if (row.fullOutput) {
        program.outputFile = "/dev/full";
      }
      result = program.run();
    }
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, row.status);
    expectHolds(result.output, row.outputHolds, "standard output");
    expectHolds(result.errors, row.errorsHold, "standard error");
    if (!row.arguments.empty()) {
      EXPECT_FALSE(TempDir::exists(dir.file("RATIOMON.LOG"))) << "an answer is no run";
      EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), BoardBuilder::exampleBoard());
    }
  }
}

// Each name in the folder with its bytes.
std::map<std::string, std::string> folderListing(const TempDir& dir) {
  std::map<std::string, std::string> listing;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    listing[entry.path().filename().string()] = TempDir::read(entry.path().string());
  }
  return listing;
}

// The preview's status is the run's, on every configuration and board: the preview warns of
// exactly what the run warns of (one list for both), a byte order mark is a note that changes
// neither, and what fails one fails the other. Over each configuration of the first table and
// each board of the second, the preview and then the run in the same folder (the preview
// changes nothing), standard input from the null device for both; each configuration's status
// on the example board and each board's under the usual settings are given, so that the table
// holds good nights, warned ones and failed ones.
TEST(ExitStatusTest, ThePreviewsStatusIsTheRunsOnEveryConfigurationAndBoard) {
  const auto numbers = [](const char* path, const char* minDownloads, const char* leech,
                          const char* restore, const char* exempt) {
    return BoardBuilder::config(path, "UPLOAD TO RAISE YOUR ACCESS", minDownloads, leech, restore,
                                exempt);
  };
  const std::string usual = numbers("USERS.DAT", "10", "10", "20", "50");
  struct Configuration {
    std::string what;
    std::string text;
    int onTheExampleBoard;
    // What both must say on standard error, and a file line 1 names that holds the example
    // board as well as USERS.DAT.
    std::string cause = {};
    std::string named = {};
  };
  std::vector<Configuration> configurations = {
      {"the usual settings", usual, 0},
      {"a threshold with no digit", numbers("USERS.DAT", "ten", "10", "20", "50"), 3},
      {"a threshold with a thousands separator", numbers("USERS.DAT", "1,000", "10", "20", "50"),
       3},
      {"an empty leech level", numbers("USERS.DAT", "10", "", "20", "50"), 3},
      {"a restore level at the leech level", numbers("USERS.DAT", "10", "10", "10", "50"), 3},
      {"an exempt level at the restore level", numbers("USERS.DAT", "10", "10", "20", "20"), 3},
      {"a leech level no record holds", numbers("USERS.DAT", "10", "40000", "40001", "40002"), 1},
      {"a restore level no record holds", numbers("USERS.DAT", "10", "10", "40000", "40001"), 1},
      {"the leech rule off", numbers("USERS.DAT", "-1", "10", "20", "50"), 0},
      {"a UTF-8 byte order mark", "\xEF\xBB\xBF" + usual, 0},
      {"carriage returns alone", "USERS.DAT\rNOTE\r10\r10\r20\r50\r", 0},
      {"UTF-16", std::string("\xFF\xFEU\0S\0E\0R\0S\0.\0D\0A\0T\0\r\0\n\0", 24), 1},
      {"line feeds alone", "USERS.DAT\nNOTE\n10\n10\n20\n50\n", 1},
      {"five lines", "USERS.DAT\r\nNOTE\r\n10\r\n10\r\n20\r\n", 1},
      {"a number too large", numbers("USERS.DAT", "1E400", "10", "20", "50"), 1},
      {"a user file that is not there", numbers("NOSUCH.DAT", "10", "10", "20", "50"), 3},
      {"a path with a byte above 127", numbers("CAF\x82.DAT", "10", "10", "20", "50"), 3},
  };
  // Line 1 naming one of the program's own files, there or not, whether or not a run would
  // open it tonight: refused before anything is opened or created, with both names.
  for (const char* own : {"RATIOMON.LOG", "RATIOUNF.LOG", "RATIOMON.JNL", "RATIOUNF.JNL",
                          "RATIOUND.JNL", "RATIOMND.LOG", "RATIOUND.LOG"}) {
    const std::string cause = std::string("the user file \"") + own +
                              "\" (line 1 of RATIOMON.CFG) and \"" + own + "\" are one file";
    const std::string text = numbers(own, "10", "10", "20", "50");
    configurations.push_back({std::string("line 1 naming a missing ") + own, text, 1, cause, ""});
    configurations.push_back(
        {std::string("line 1 naming ") + own + ", there", text, 1, cause, own});
  }
  const BoardBuilder::User lurkers[] = {{"LURKER", 20, 2, 0}, {"NEWCOMER", 20, 0, 0}};
  const BoardBuilder::User leeches[] = {{"NIGHT OWL", 30, 15, 0}, {"OLD MILLER", 10, 40, 0}};
  struct Board {
    const char* what;
    std::optional<std::string> users;  // USERS.DAT; nothing when there is none
    int underTheUsualSettings;
  };
  const Board boards[] = {
      {"the example board", BoardBuilder::exampleBoard(), 0},
      {"the example board and a tail", BoardBuilder::exampleBoard() + std::string(585, '\xA5'), 3},
      {"users no rule changes", BoardBuilder::board(lurkers), 0},
      {"leeches only", BoardBuilder::board(leeches), 0},
      {"the demo board", TempDir::read(testing::sourcePath("demo/USERS.DAT")), 0},
      {"an empty user file", std::string(), 3},
      {"no user file", std::nullopt, 3},
  };
  std::set<int> seen;
  for (const Configuration& configuration : configurations) {
    for (const Board& board : boards) {
      SCOPED_TRACE(std::string(configuration.what) + ", " + board.what);
      TempDir dir;
      TempDir::write(dir.file("RATIOMON.CFG"), configuration.text);
      if (board.users) {
        TempDir::write(dir.file("USERS.DAT"), *board.users);
      }
      if (!configuration.named.empty()) {
        TempDir::write(dir.file(configuration.named), BoardBuilder::exampleBoard());
      }
      const auto before = folderListing(dir);
      const auto previewed = ProgramRun{binary(Program::preview), {}, dir.path()}.run();
      const auto ran = ProgramRun{binary(Program::ratiomon), {}, dir.path()}.run();
      if (!configuration.cause.empty()) {
        expectHolds(previewed.errors, {"ratiomon-preview: " + configuration.cause},
                    "the preview's standard error");
        expectHolds(ran.errors, {"ratiomon: " + configuration.cause}, "the run's standard error");
        EXPECT_EQ(folderListing(dir), before) << "nothing is created or changed";
      }
      EXPECT_EQ(previewed.exitStatus, ran.exitStatus) << "ratiomon-preview:\n"
                                                      << previewed.errors << "ratiomon:\n"
                                                      << ran.errors;
      EXPECT_EQ(testing::occurrences(previewed.errors, ": warning: "),
                testing::occurrences(ran.errors, ": warning: "))
          << "ratiomon-preview:\n"
          << previewed.errors << "ratiomon:\n"
          << ran.errors;
      if (board.what == boards[0].what) {
        EXPECT_EQ(ran.exitStatus, configuration.onTheExampleBoard);
      }
      if (configuration.what == configurations[0].what) {
        EXPECT_EQ(ran.exitStatus, board.underTheUsualSettings);
      }
      seen.insert(ran.exitStatus);
    }
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 3}));
}

// DOS's /? asks for help where DOS switches are the custom, and is an argument like any other
// elsewhere.
TEST(ExitStatusTest, SlashQuestionMarkIsHelpOnWindowsOnly) {
  for (const Program program : {Program::ratiomon, Program::preview}) {
    SCOPED_TRACE(nameOf(program));
    TempDir dir;
    goodBoard(dir);
    const auto result = ProgramRun{binary(program), {"/?"}, dir.path()}.run();
    if (testing::programIsWindows()) {
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_NE(result.output.find(testing::programText("Exit status:\n")), std::string::npos)
          << result.output;
      EXPECT_EQ(result.errors, "");
    } else {
      EXPECT_EQ(result.exitStatus, 2);
      EXPECT_EQ(result.output, "");
      EXPECT_EQ(result.errors.rfind("usage: " + nameOf(program), 0), 0u) << result.errors;
    }
    EXPECT_FALSE(TempDir::exists(dir.file("RATIOMON.LOG")));
  }
}

// --version is the one version of the build: the programs under test answer with it, whichever
// build made them.
TEST(ExitStatusTest, VersionIsTheBuildsOneVersion) {
  for (const Program program : {Program::ratiomon, Program::preview}) {
    TempDir dir;
    const auto result = ProgramRun{binary(program), {"--version"}, dir.path()}.run();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, testing::programText(nameOf(program) + " " + kProgramVersion + "\n"));
    EXPECT_EQ(result.errors, "");
  }
}

// What a preview stopped before it was done says on standard error.
const std::string kStoppedPreview =
    "ratiomon-preview: stopped before it was done: the log on standard output is cut short, or "
    "missing, so it is not the RATIOMON.LOG a run would write, and warnings may be missing too\n";

// A board whose log is longer than the preview's buffer and the held pipe its output goes
// into, so that the preview waits in the middle of it for a reader.
void longLogBoard(const TempDir& dir) {
  writeConfig(dir);
  TempDir::write(dir.file("USERS.DAT"), BoardBuilder::leeches(2000));
}

// A stop by each stop signal, at the start (the configuration still coming through a FIFO,
// before the log is open) and in the walk: after its finishing path the process ends by that
// same signal, with the summary written where the log was open and nothing written before.
// The preview, which has no finishing path to give its output, ends at once by the signal,
// after a line on standard error that what it printed is cut short: at the start, and in the
// middle of its log, where it waits for a reader of the full pipe its output goes to.
TEST(ExitStatusTest, AStopEndsTheProcessByItsSignal) {
  if (testing::programIsWindows()) {
    GTEST_SKIP() << "the Windows program knows no POSIX signals; Ctrl-C is TerminalKeysTest's";
  }
  enum class When { atTheStart, inTheWalk, inTheLog };
  struct Case {
    Program program;
    When when;
  };
  // The preview takes no keys and walks without a pause: it is caught at its start, and where
  // its output waits.
  const Case cases[] = {
      {Program::ratiomon, When::atTheStart},
      {Program::ratiomon, When::inTheWalk},
      {Program::preview, When::atTheStart},
      {Program::preview, When::inTheLog},
  };
  for (const Case& c : cases) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      const char* const when[] = {" at the start", " in the walk", " in the log"};
      SCOPED_TRACE(nameOf(c.program) + when[static_cast<int>(c.when)] + ", signal " +
                   std::to_string(signal));
      TempDir dir;
      int feed = -1;
      std::optional<testing::HeldPipe> output;
      testing::PipedProgram::Start start;
      if (c.when == When::atTheStart) {
        ASSERT_EQ(mkfifo(dir.file("RATIOMON.CFG").c_str(), 0600), 0);
        // Held open for writing, so the program's read waits for bytes that never come.
        feed = ::open(dir.file("RATIOMON.CFG").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(feed, 0);
      } else if (c.when == When::inTheLog) {
        longLogBoard(dir);
        output.emplace();
        start.output = output->writeEnd();
      } else {
        goodBoard(dir);
      }
      testing::PipedProgram program(binary(c.program), {}, dir.path(), start);
      if (output) {
        output->closeWriteEnd();
      }
      if (c.when == When::atTheStart) {
        ASSERT_TRUE(program.waitUntilOpened(dir.file("RATIOMON.CFG")));
      } else if (c.when == When::inTheLog) {
        ASSERT_TRUE(output->waitUntilFull());
      } else {
        // Two records done, the program waits for the key of the third.
        ASSERT_TRUE(program.send("xx"));
        program.waitUntilTaken();
        ASSERT_TRUE(program.waitUntilReadingInput());
      }
      program.kill(signal);
      const auto result = program.wait(30);
      if (feed >= 0) {
        ::close(feed);
      }
      EXPECT_EQ(result.signal, signal) << "status " << result.exitStatus;
      EXPECT_EQ(result.errors, c.program == Program::preview ? kStoppedPreview : "");
      if (c.when == When::inTheLog) {
        // What came through is the start of the whole log, and not the whole log.
        const std::string cut = output->drain();
        const std::string whole = ProgramRun{binary(c.program), {}, dir.path()}.run().output;
        EXPECT_EQ(cut.size(), static_cast<std::size_t>(testing::HeldPipe::kCapacity));
        EXPECT_GT(whole.size(), cut.size());
        EXPECT_EQ(whole.compare(0, cut.size(), cut), 0) << "the log cut short";
        EXPECT_FALSE(TempDir::exists(dir.file("RATIOMON.LOG")));
      } else if (c.when == When::atTheStart) {
        EXPECT_EQ(result.output, "") << "a run stopped before its log shows nothing";
        EXPECT_FALSE(TempDir::exists(dir.file("RATIOMON.LOG")));
        EXPECT_FALSE(TempDir::exists(dir.file("USERS.DAT")));
      } else {
        EXPECT_NE(result.output.find(" 3 OF 5 "), std::string::npos) << result.output;
        EXPECT_NE(TempDir::read(dir.file("RATIOMON.LOG")).find("TOTAL # OF UNLEECHES"),
                  std::string::npos)
            << "the summary comes before the end";
      }
    }
  }
}

}  // namespace
}  // namespace ratiomon
