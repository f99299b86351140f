// The built ratiomon-preview next to the built ratiomon: the preview prints the log that the
// run then writes, byte for byte, and leaves the board's files as they were.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codecs/cp437.h"
#include "platform/contracts/host_conventions.h"
#include "support/board_builder.h"
#include "support/piped_program.h"
#include "support/program_run.h"
#include "support/pseudo_terminal.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::ProgramRun;
using testing::TempDir;

const std::string kConfigMissing = "COULD NOT FIND 'RATIOMON.CFG' IN CURRENT DIRECTORY...\n";
const std::string kRunFailed = "ERROR READING 'RATIOMON.CFG' VALUES. CHECK FILE AND RUN AGAIN...\n";
const std::string kUsage =
    "usage: ratiomon-preview (no arguments; run it in the folder that holds RATIOMON.CFG; "
    "ratiomon-preview --help tells more)\n";
const std::string kName = "ratiomon-preview: ";

ProgramRun::Result preview(const TempDir& dir, std::vector<std::string> arguments = {}) {
  return ProgramRun{testing::previewBinary(), std::move(arguments), dir.path()}.run();
}

ProgramRun::Result realRun(const TempDir& dir) {
  return ProgramRun{testing::ratiomonBinary(), {}, dir.path()}.run();
}

using Folder = std::vector<std::pair<std::string, std::string>>;

void fill(const TempDir& dir, const Folder& files) {
  for (const auto& [name, bytes] : files) {
    TempDir::write(dir.file(name), bytes);
  }
}

std::set<std::string> namesIn(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The preview in one copy of the folder, the real run in another; the preview's output is the
// run's log and the preview's copy is left exactly as it was.
void expectPreviewMatchesRun(const Folder& files, int status, const std::string& errors) {
  TempDir previewed;
  TempDir ran;
  fill(previewed, files);
  fill(ran, files);
  TempDir::write(previewed.file("RATIOMON.LOG"), "the log of an earlier run\r\n");

  const auto result = preview(previewed);
  const auto run = realRun(ran);
  // A run fails where the preview said it would, and warns where it warned.
  EXPECT_EQ(run.exitStatus, status);
  EXPECT_EQ(result.exitStatus, status);
  EXPECT_EQ(result.errors, testing::programText(errors));
  ASSERT_TRUE(TempDir::exists(ran.file("RATIOMON.LOG")));
  EXPECT_EQ(result.output, TempDir::read(ran.file("RATIOMON.LOG")));

  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(TempDir::read(previewed.file(name)), bytes) << name << " is unchanged";
  }
  EXPECT_EQ(TempDir::read(previewed.file("RATIOMON.LOG")), "the log of an earlier run\r\n");
  EXPECT_EQ(namesIn(previewed).size(), files.size() + 1) << "no file is created";
}

TEST(RatiomonPreviewBinaryTest, TheDemoBoard) {
  expectPreviewMatchesRun(
      {{"RATIOMON.CFG", TempDir::read(testing::sourcePath("demo/RATIOMON.CFG"))},
       {"USERS.DAT", TempDir::read(testing::sourcePath("demo/USERS.DAT"))}},
      0, "");
}

// Every worked case of the rules on one board, under the settings of each case: the usual ones
// and the three variants the cases call for.
TEST(RatiomonPreviewBinaryTest, EveryWorkedCaseOfTheRules) {
  const BoardBuilder::User users[] = {
      {"NEW LEECH", 30, 15, 0, 30},         {"LEECH AGAIN", 10, 15, 0, 10},
      {"RAISED LEECH", 5, 15, 0, 5},        {"AT THE MINIMUM", 30, 10, 0, 30},
      {"ONE SHORT", 30, 9, 0, 30},          {"EXEMPT", 50, 99, 0, 50},
      {"JUST BELOW EXEMPT", 49, 99, 0, 49}, {"UNLEECH", 10, 15, 3, 10},
      {"FIRST UPLOAD", 5, 0, 1, 5},         {"AT RESTORE", 20, 0, 1, 20},
      {"NEGATIVE UPLOADS", 30, 15, -2, 30}, {"NEGATIVE DOWNLOADS", 30, -5, 0, 30},
      {"NOTHING AT ALL", 30, 0, 0, 30},     {"UPLOADER BELOW EXEMPT", 49, 0, 1, 49},
  };
  const std::string board = BoardBuilder::board(users);
  struct Settings {
    const char* what;
    const char* minDownloads;
    const char* restoreLevel;
    int status = 0;
    std::string errors;
  };
  const Settings settings[] = {
      {"the usual settings", "10", "20", 0, ""},
      {"the leech rule off", "-1", "20", 0, ""},
      {"no downloads needed", "0", "20", 0, ""},
      // The run is as it would be, but the order of the levels is worth a word.
      {"a restore level above the exempt level", "10", "60", 3,
       kName + "warning: the exempt level (50) is at or below the restore level (60), so a "
               "restored user is exempt and no later run demotes it again\n"},
  };
  for (const Settings& s : settings) {
    SCOPED_TRACE(s.what);
    expectPreviewMatchesRun(
        {{"RATIOMON.CFG", BoardBuilder::config("USERS.DAT", "UPLOAD TO RAISE YOUR ACCESS",
                                               s.minDownloads, "10", s.restoreLevel, "50")},
         {"USERS.DAT", board}},
        s.status, s.errors);
  }
}

// The first leech is logged and counted, its record cannot take the level, and the summary
// still follows: the same log as the run's, but the preview says it failed.
// Off a terminal the log is the run's byte for byte, names with escape sequences, C1 bytes
// and line ends of their own included: what reads it later decides how to show it.
TEST(RatiomonPreviewBinaryTest, NamesThatWouldActOnATerminalStayAsStoredInAFile) {
  using namespace std::string_view_literals;
  const BoardBuilder::User users[] = {
      {"\x1b[2J\x1b[31mEVIL\x1b[0m"sv, 30, 40, 0, 30},
      {"\x9b"
       "2J\x90q\x9c\x85\x8d\x80\x9f"sv,
       30, 40, 0, 30},
      {"AB\rCD\nEF\r\n\x7f\x00\t\b"sv, 30, 40, 0, 30},
      {"\x1b]0;TITLE\a\x1bP$q\x1b\\"sv, 10, 40, 2, 10},
  };
  const std::string board = BoardBuilder::board(users);
  const Folder files = {
      {"RATIOMON.CFG", BoardBuilder::config("USERS.DAT", "NOTE", "10", "10", "20", "50")},
      {"USERS.DAT", board}};
  expectPreviewMatchesRun(files, 0, "");
  TempDir dir;
  fill(dir, files);
  const std::string log = preview(dir).output;
  for (const auto& user : users) {
    EXPECT_NE(log.find(user.name.substr(0, 16)), std::string::npos) << "an entry for each";
  }
}

// The preview started on a terminal in `dir`, its standard error to ERR there: its rows are
// `expected` (blanks at their ends aside) and the row after them is the shell's exit line, so
// nothing it wrote made a line of its own. Under wine the console is the preview's own, so it
// waits below the log as on a double-click, and the prompt is answered.
void expectShownOnATerminal(const TempDir& dir, const std::vector<std::string>& expected) {
  testing::TmuxTerminal terminal(testing::previewBinary() + " 2>ERR", dir.path());
  int prompted = 0;
  ASSERT_EQ(terminal.waitForExitAnswering(testing::kClosingPrompt, &prompted), 0);
  EXPECT_EQ(prompted, testing::programIsWindows() ? static_cast<int>(expected.size()) + 1 : 0);
  const std::vector<std::string> shown = terminal.lines();
  ASSERT_GT(shown.size(), expected.size());
  for (std::size_t row = 0; row < expected.size(); ++row) {
    std::string line = shown[row];
    line.erase(line.find_last_not_of(' ') + 1);
    EXPECT_EQ(line, expected[row]) << "row " << row + 1;
  }
  EXPECT_EQ(shown[expected.size()].substr(0, 6), "EXIT=0") << "no line more than the log's";
}

// On a terminal emulator (for the Windows program, wine's console on it) the same log shows
// each name byte as the glyph the status screen shows for it: no escape sequence or line end
// of a name moves, clears or colours anything, and every line of the log is one row. The
// Windows program's console is its own there, so it keeps the log in view with its prompt on
// the row below it until a key answers.
TEST(RatiomonPreviewBinaryTest, NamesShowAsTheScreensGlyphsOnATerminal) {
  using namespace std::string_view_literals;
  if (!testing::TmuxTerminal::available()) {
    GTEST_SKIP() << "tmux is not installed";
  }
  const BoardBuilder::User users[] = {
      {"\x1b[2J\x1b[31mEVIL\x1b[0m"sv, 30, 40, 0, 30},
      {"\x9b"
       "2J\x90q\x9c\x85\x8d\x80\x9f"sv,
       30, 40, 0, 30},
      {"AB\rCD\nEF\x07\x08\x7f\x1b[1A"sv, 30, 40, 0, 30},
      {"\x1b]0;TITLE\a\x1bP$q\x1b\\"sv, 10, 40, 2, 10},
  };
  const std::string board = BoardBuilder::board(users);
  TempDir dir;
  fill(dir, {{"RATIOMON.CFG", BoardBuilder::config("USERS.DAT", "NOTE", "10", "10", "20", "50")},
             {"USERS.DAT", board}});
  const std::string log = preview(dir).output;
  ASSERT_NE(log.find("\x1b[2J"), std::string::npos);

  // Each line of the log as the screen's glyphs, blanks at its end left out as a terminal's
  // capture leaves them out.
  std::vector<std::string> expected;
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t end = log.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
    std::string row;
    for (const char byte : log.substr(start, end - start)) {
      const auto value = static_cast<unsigned char>(byte);
      row +=
          value >= 0x20 && value < 0x7F ? std::string(1, byte) : std::string(Cp437::glyph(value));
    }
    row.erase(row.find_last_not_of(' ') + 1);
    expected.push_back(row);
    start = end + 2;
  }
  ASSERT_LT(expected.size(), 24u);

  expectShownOnATerminal(dir, expected);
  EXPECT_EQ(TempDir::read(dir.file("ERR")), "");
}

// Double-clicked in Explorer, ratiomon-preview.exe has a console window of its own that would
// close on its log at once; under wine, started alone on a terminal, its console is its own
// the same way. There it waits as the run does, with the run's prompt on the row below the
// log, until a key or Ctrl-C, gives that row back and keeps its own exit status (Ctrl-C ends it
// with the status of a stopped run); with input or
// output redirected it never waits. A terminal outlives the Linux program: it never waits.
TEST(RatiomonPreviewBinaryTest, InAConsoleWindowOfItsOwnTheLogStaysUntilAKey) {
  if (!testing::TmuxTerminal::available()) {
    GTEST_SKIP() << "tmux is not installed";
  }
  struct Case {
    const char* redirection;
    const char* answer;  // the key that ends the wait, when the program waits
    bool waitsOnWindows;
    const char* start;
  };
  const Case cases[] = {
      {"", "a", true, "a key closes the window"},
      {"", "C-c", true, "Ctrl-C closes it too"},
      {" < /dev/null", "", false, "input redirected, as a scheduled task's < NUL"},
      {" > PREVIEW.LOG", "", false, "the log sent to a file"},
  };
  const std::string lastLine = "TOTAL # OF UNLEECHES -----> 5";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    TempDir dir;
    BoardBuilder::copyDemo(dir.path());
    testing::TmuxTerminal terminal(testing::previewBinary() + c.redirection, dir.path());
    if (testing::programIsWindows() && c.waitsOnWindows) {
      ASSERT_TRUE(terminal.waitForText(testing::kClosingPrompt));
      const std::vector<std::string> waiting = terminal.lines();
      std::size_t row = 1;
      while (row < waiting.size() && !waiting[row].starts_with(testing::kClosingPrompt)) {
        ++row;
      }
      ASSERT_LT(row, waiting.size()) << "the prompt begins a row";
      EXPECT_TRUE(waiting[row - 1].starts_with(lastLine)) << "the log's end stands above it";
      for (const std::string& line : waiting) {
        ASSERT_EQ(line.find("EXIT="), std::string::npos) << "it waits";
      }
      terminal.sendKeys({c.answer});
      // A key leaves the preview's own status; Ctrl-C ends it as it ends a stopped run.
      const int status = std::string_view(c.answer) == "C-c" ? testing::stoppedStatus(SIGINT) : 0;
      ASSERT_EQ(terminal.waitForExit(), status);
      for (const std::string& line : terminal.lines()) {
        EXPECT_FALSE(line.starts_with(testing::kClosingPrompt)) << "the prompt is gone";
      }
      continue;
    }
    int prompted = 0;
    EXPECT_EQ(terminal.waitForExitAnswering(testing::kClosingPrompt, &prompted), 0);
    EXPECT_EQ(prompted, 0) << "no prompt";
    const std::string written = TempDir::exists(dir.file("PREVIEW.LOG"))
                                    ? TempDir::read(dir.file("PREVIEW.LOG"))
                                    : std::string();
    bool logSeen = written.find(lastLine) != std::string::npos;
    for (const std::string& line : terminal.lines()) {
      logSeen = logSeen || line.starts_with(lastLine);
    }
    EXPECT_TRUE(logSeen) << "the log went out";
  }
}

// No byte of a name acts on a terminal, CR and LF included: names that hold every byte value,
// and names whose CR LF would start a line that looks like an entry of its own, show as the
// screen's glyphs on the entry line they belong to. Only the log's own line ends end lines.
TEST(RatiomonPreviewBinaryTest, NoByteOfANameEndsALineOnATerminal) {
  using namespace std::string_view_literals;
  if (!testing::TmuxTerminal::available()) {
    GTEST_SKIP() << "tmux is not installed";
  }
  // Two halves of the byte values, each in names of 16 bytes, so that each log fits the
  // window; the forged lines come in both.
  for (int half = 0; half < 2; ++half) {
    SCOPED_TRACE("bytes from " + std::to_string(half * 128));
    std::vector<std::string> names;
    for (int first = half * 128; first < half * 128 + 128; first += 16) {
      std::string name;
      for (int value = first; value < first + 16; ++value) {
        name += static_cast<char>(value);
      }
      names.push_back(name);
    }
    names.push_back("EVE\r\nFORGED LINE");
    names.push_back("\r\n\r\nX LEECH OLDS");
    std::string board;
    unsigned seed = 1;
    for (const std::string& name : names) {
      board += BoardBuilder::bytes(BoardBuilder::record({name, 30, 40, 0, 30}, seed++));
    }
    TempDir dir;
    fill(dir, {{"RATIOMON.CFG", BoardBuilder::config("USERS.DAT", "NOTE", "10", "10", "20", "50")},
               {"USERS.DAT", board}});
    const std::string log = preview(dir).output;

    // The log's own lines: the header's three, an entry line for each name, whose first 16
    // bytes are the name's whatever they hold, and the summary's.
    std::vector<std::string> expected;
    std::size_t at = 0;
    const auto glyphs = [](std::string_view bytes) {
      std::string row;
      for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 0x20 && value < 0x7F) {
          row += byte;
        } else {
          row += Cp437::glyph(value);
        }
      }
      return row;
    };
    const auto takeLine = [&](std::size_t fieldLength) {
      const std::size_t end = log.find("\r\n", at + fieldLength);
      ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
      std::string row = glyphs(log.substr(at, end - at));
      row.erase(row.find_last_not_of(' ') + 1);
      expected.push_back(row);
      at = end + 2;
    };
    for (int line = 0; line < 3; ++line) {
      takeLine(0);
    }
    for (const std::string& name : names) {
      ASSERT_EQ(log.compare(at, 16, name.substr(0, 16)), 0)
          << "the entry of each name in turn: " << ::testing::PrintToString(log.substr(at, 40));
      takeLine(16);
    }
    while (at < log.size()) {
      takeLine(0);
    }
    ASSERT_LT(expected.size(), 24u);

    expectShownOnATerminal(dir, expected);
  }
}

// A preview while a run walks the folder says that a run is in progress, as a run started
// then would be refused, and touches nothing of it.
TEST(RatiomonPreviewBinaryTest, APreviewDuringARunSaysARunIsInProgress) {
  std::string board;
  for (unsigned n = 0; n < 5; ++n) {
    board += BoardBuilder::bytes(BoardBuilder::record({"LEECH", 30, 40, 0, 30}, n + 1));
  }
  TempDir dir;
  fill(dir, {{"RATIOMON.CFG", BoardBuilder::config("USERS.DAT", "NOTE", "10", "10", "20", "50")},
             {"USERS.DAT", board}});
  testing::PipedProgram run(testing::ratiomonBinary(), {}, dir.path());
  ASSERT_TRUE(run.send("x"));
  run.waitUntilTaken();
  // At its next key, with the next record's entry written: no more comes while the preview
  // looks.
  ASSERT_TRUE(run.waitUntilReadingInput());
  const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));

  const auto result = preview(dir);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_NE(result.errors.find(kName + "RATIOMON.LOG is in use: another "), std::string::npos)
      << result.errors;
  EXPECT_NE(result.errors.find("a run started now would be refused"), std::string::npos)
      << result.errors;
  EXPECT_EQ(TempDir::read(dir.file("RATIOMON.LOG")), log);

  run.closeInput();
  EXPECT_EQ(run.wait().exitStatus, 0);
  EXPECT_EQ(preview(dir).exitStatus, 0) << "once the run is over, a preview goes ahead";
}

TEST(RatiomonPreviewBinaryTest, ALeechLevelARecordCannotHold) {
  const std::string board = BoardBuilder::bytes(BoardBuilder::record({"SYSOP", 255, 500, 90}, 1)) +
                            BoardBuilder::bytes(BoardBuilder::record({"NIGHT OWL", 30, 15, 0}, 2)) +
                            BoardBuilder::bytes(BoardBuilder::record({"OLD MILLER", 10, 40, 0}, 3));
  expectPreviewMatchesRun(
      {{"RATIOMON.CFG", BoardBuilder::config("USERS.DAT", "NOTE", "10", "40000", "20", "50")},
       {"USERS.DAT", board}},
      1,
      kRunFailed + kName +
          "the leech level 40000 (line 4 of RATIOMON.CFG) does not fit a record's 16-bit "
          "security fields (-32768 to 32767); record 2 was the first a rule changed\n" +
          kName +
          "warning: the restore level (20) is at or below the leech level (40000), so a leech "
          "who uploads is never restored\n" +
          kName +
          "warning: the exempt level (50) is at or below the leech level (40000), so a demoted "
          "leech is exempt and no later run restores it\n");
}

TEST(RatiomonPreviewBinaryTest, WhatARunWouldRejectFailsThePreviewAndWhatItCreatesWarns) {
  // The system's own words for a missing file: the C library's, or wine's for Windows.
  const std::string kNoSuchFile =
      testing::programIsWindows() ? "File not found" : "No such file or directory";
  // How to give a file CR LF line ends, and how to save a UTF-16 one again, on the system of
  // the program under test.
  const HostConventions host =
      testing::programIsWindows() ? HostConventions::windows() : HostConventions::unix();
  const std::string kCrLfHowTo(host.crLfHowTo);
  const std::string kUtf16HowTo(host.utf16HowTo);
  // Where a test's folder stands in an expected text: the folder as the program names it, in
  // double quotes.
  const std::string kFolder = "<folder>";
  struct Case {
    const char* what;
    Folder files;
    std::string errors;
    // A run that goes on walks no users: the preview prints its log and warns.
    int status = 1;
  };
  const Case cases[] = {
      {"no configuration",
       {},
       kConfigMissing + kName + "RATIOMON.CFG cannot be opened: " + kNoSuchFile +
           "; run it in the folder that holds RATIOMON.CFG (the current folder was " + kFolder +
           ")\n"},
      {"the configuration as Notepad saves it unless told otherwise",
       {{"RATIOMON.CFG.txt", BoardBuilder::config("USERS.DAT", "NOTE", "10", "10", "20", "50")}},
       kConfigMissing + kName + "RATIOMON.CFG cannot be opened: " + kNoSuchFile +
           "; the current folder, " + kFolder +
           ", holds \"RATIOMON.CFG.txt\" instead, the name Notepad gives a file it saves as a "
           "text document: rename it to RATIOMON.CFG\n"},
      {"a missing user file",
       {{"RATIOMON.CFG", BoardBuilder::config("USERS.DAT", "NOTE", "10", "10", "20", "50")}},
       kName +
           "warning: the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) does not exist; a run "
           "would create it empty and find no users\n",
       3},
      {"a configuration with LF line ends",
       {{"RATIOMON.CFG", "USERS.DAT\nNOTE\n10\n10\n20\n50\n"}, {"USERS.DAT", ""}},
       kRunFailed + kName +
           "RATIOMON.CFG has Unix line ends: line 1 ends in a line feed alone, which does not "
           "end a line, so it runs on into the lines after it; end every line with CR LF, for "
           "example " +
           kCrLfHowTo + "\n"},
      // The mark is skipped: the run reads the user file the sysop wrote.
      {"a configuration saved as Notepad's \"UTF-8 with BOM\"",
       {{"RATIOMON.CFG",
         "\xEF\xBB\xBF" + BoardBuilder::config("USERS.DAT", "NOTE", "10", "10", "20", "50")},
        {"USERS.DAT", ""}},
       kName +
           "note: RATIOMON.CFG starts with the bytes EF BB BF, the UTF-8 byte order mark that "
           "Notepad writes for the encoding \"UTF-8 with BOM\": a run skips it, but an older "
           "ratiomon may read it as part of the user file's path; save the file with "
           "the encoding \"ANSI\" or \"UTF-8\"\n" +
           kName +
           "warning: the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) is empty, so a run "
           "finds no users\n",
       3},
      {"a configuration saved as Notepad's \"Unicode\"",
       {{"RATIOMON.CFG", std::string("\xFF\xFEU\0S\0E\0R\0S\0.\0D\0A\0T\0\r\0\n\0", 24)}},
       kRunFailed + kName +
           "RATIOMON.CFG is UTF-16 text, which a run cannot read: it starts with the bytes FF FE, "
           "the mark of a file that Notepad saved as \"Unicode\" (UTF-16); " +
           kUtf16HowTo + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fill(dir, c.files);
    std::string errors = c.errors;
    if (const std::size_t at = errors.find(kFolder); at != std::string::npos) {
      errors.replace(at, kFolder.size(), "\"" + testing::programPath(dir.path()) + "\"");
    }
    const auto result = preview(dir);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.errors, testing::programText(errors));
    if (c.status == 1) {
      EXPECT_EQ(result.output, "");
    } else {
      EXPECT_NE(result.output.find("TOTAL # OF USERS ---------> 0 \r\n"), std::string::npos)
          << result.output;
    }
    EXPECT_EQ(namesIn(dir).size(), c.files.size()) << "no user file and no log are created";
  }
}

// The advice for a configuration saved as UTF-16, in either byte order, is a command line on
// Linux: run as the cause gives it, in the board's folder, it makes a file that the preview and
// the run read, the leech note's accented letter in the board's code page 437.
TEST(RatiomonPreviewBinaryTest, TheCommandTheUtf16CauseGivesMendsTheFile) {
  // USERS.DAT, the note CAFÉ, and the four numbers, each line ending in CR LF.
  const std::u16string lines = u"USERS.DAT\r\nCAF\u00C9\r\n10\r\n10\r\n20\r\n50\r\n";
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
    std::string utf16 = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : lines) {
      const char high = static_cast<char>(unit >> 8);
      const char low = static_cast<char>(unit & 0xFF);
      utf16 += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    TempDir dir;
    fill(dir, {{"RATIOMON.CFG", utf16}, {"USERS.DAT", BoardBuilder::exampleBoard()}});
    const std::string cause = preview(dir).errors;
    const std::string lead = "; convert it with ";
    const std::size_t from = cause.find(lead);
    ASSERT_NE(from, std::string::npos) << cause;
    const std::size_t start = from + lead.size();
    const std::string command = cause.substr(start, cause.find(" (", start) - start);
    const auto mended = ProgramRun{"/bin/sh", {"-c", command}, dir.path()}.run();
    ASSERT_EQ(mended.exitStatus, 0) << command << "\n" << mended.errors;
    EXPECT_EQ(TempDir::read(dir.file("RATIOMON.CFG")),
              BoardBuilder::config("USERS.DAT", "CAF\x90", "10", "10", "20", "50"));
    EXPECT_FALSE(TempDir::exists(dir.file("RATIOMON.NEW")));
    expectPreviewMatchesRun({{"RATIOMON.CFG", TempDir::read(dir.file("RATIOMON.CFG"))},
                             {"USERS.DAT", BoardBuilder::exampleBoard()}},
                            0, "");
  }
}

// Notepad never writes the OEM code page that Windows reads a path in, so there a byte above 127
// in the path is noted, with the name as the OEM reading has it (the byte itself, which a
// console shows as its OEM glyph: "é" for 0x82); on Linux the bytes are the name, and nothing
// looks wrong. Either way the log is the run's, over the file the byte names, and the status a
// run has there: a note is no warning.
TEST(RatiomonPreviewBinaryTest, APathWithAByteAbove127IsNotedWhereNamesAreOem) {
  const std::string hostName = testing::programIsWindows() ? "CAF\xC3\xA9.DAT" : "CAF\x82.DAT";
  TempDir dir;
  fill(dir, {{"RATIOMON.CFG", BoardBuilder::config("CAF\x82.DAT", "NOTE", "10", "10", "20", "50")},
             {hostName, BoardBuilder::exampleBoard()}});
  const auto result = preview(dir);
  EXPECT_NE(result.output.find("TOTAL # OF USERS ---------> 5 "), std::string::npos)
      << result.output;
  EXPECT_EQ(result.exitStatus, 0);
  if (testing::programIsWindows()) {
    EXPECT_EQ(
        result.errors,
        testing::programText(
            kName + "note: line 1 of RATIOMON.CFG (the user file's path), \"CAF\\x82.DAT\", "
                    "holds bytes above 127, which Windows reads in the OEM code page, as DOS and "
                    "the board write them: the file it names is \"CAF\x82.DAT\"; Notepad does not "
                    "write that code page, so keep the path in plain ASCII\n"));
  } else {
    EXPECT_EQ(result.errors, "");
  }
  EXPECT_EQ(realRun(dir).exitStatus, 0);
}

// Wine gives a file without write permission the read-only attribute, which Windows refuses
// to open for writing whoever asks; the sysop is told the attribute and how to clear it, not
// to look at access rights. (Linux has no such attribute: the mistakes test covers permissions.)
TEST(RatiomonPreviewBinaryTest, AUserFileWithTheReadOnlyAttributeIsNamedSo) {
  if (!testing::programIsWindows()) {
    GTEST_SKIP() << "the read-only attribute is Windows'";
  }
  TempDir dir;
  fill(dir, {{"RATIOMON.CFG", BoardBuilder::config("USERS.DAT", "NOTE", "10", "10", "20", "50")},
             {"USERS.DAT", BoardBuilder::exampleBoard()}});
  ASSERT_EQ(::chmod(dir.file("USERS.DAT").c_str(), 0444), 0);
  const auto result = preview(dir);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors,
            testing::programText(kRunFailed + kName +
                                 "the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) cannot be "
                                 "opened for writing: it has the read-only attribute; clear it "
                                 "with attrib -r \"USERS.DAT\"\n"));
}

// On a terminal of 40 columns the cause line comes as lines of at most 39 columns, broken at
// blanks: joined again they are the line a file receives, word for word.
TEST(RatiomonPreviewBinaryTest, CauseLinesAreWrappedAtBlanksToTheTerminalsWidth) {
  if (testing::programIsWindows()) {
    GTEST_SKIP() << "wine's console is no pseudo-terminal";
  }
  TempDir dir;
  fill(dir, {{"RATIOMON.CFG", "USERS.DAT\nNOTE\n10\n10\n20\n50\n"}, {"USERS.DAT", ""}});
  const std::string unwrapped = preview(dir).errors;
  ASSERT_GT(unwrapped.size(), 100u) << unwrapped;

  testing::PseudoTerminal terminal;
  const winsize size{10, 40, 0, 0};
  ASSERT_EQ(::ioctl(terminal.terminal(), TIOCSWINSZ, &size), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::chdir(dir.path().c_str()) != 0) {
      ::_exit(127);
    }
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(terminal.terminal(), 2);
    testing::execProgram(testing::previewBinary(), {});
  }
  std::string shown = terminal.output();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);

  std::istringstream lines(shown);
  std::string line;
  std::string joined;
  int count = 0;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    EXPECT_LE(line.size(), 39u) << line;
    const bool continued = line.starts_with("  ");
    joined += (continued ? " " + line.substr(2) : (joined.empty() ? "" : "\n") + line);
    ++count;
  }
  EXPECT_GT(count, 3) << shown;
  EXPECT_EQ(joined + "\n", unwrapped);
}

TEST(RatiomonPreviewBinaryTest, ArgumentsGetTheUsageLine) {
  const std::vector<std::string> argumentLists[] = {
      {"-h"}, {"RATIOMON.CFG"}, {""}, {"--help", "--version"}, {"--Version"}};
  for (const auto& arguments : argumentLists) {
    SCOPED_TRACE(arguments.front());
    TempDir dir;
    fill(dir,
         {{"RATIOMON.CFG", BoardBuilder::config("USERS.DAT", "NOTE", "10", "10", "20", "50")}});
    const auto result = preview(dir, arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.errors, testing::programText(kUsage));
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(namesIn(dir).size(), 1u) << "nothing is created";
  }
}

}  // namespace
}  // namespace ratiomon
