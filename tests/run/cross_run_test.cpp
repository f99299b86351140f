// The program under test against this build's own ratiomon, on the same boards: the user file
// and the log byte for byte, the screen text, the exit status, the files left in the folder, and
// standard error once the words that differ between the systems are put in the other system's
// terms. Runs when another program is under test (the Windows build runs it with ratiomon.exe
// under wine); with this build's own program there is nothing to compare.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/contracts/host_conventions.h"
#include "support/board_builder.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::ProgramRun;
using testing::TempDir;

using Files = std::vector<std::pair<std::string, std::string>>;  // name and bytes

struct Board {
  const char* what;
  Files files;
  std::string keys;  // standard input
};

struct Outcome {
  ProgramRun::Result result;
  std::string users;
  std::string log;
  std::set<std::string> names;  // the folder's files afterwards
  std::string folder;           // as the program names it
};

Outcome runOn(const std::string& program, const Files& files, const std::string& keys) {
  TempDir dir;
  for (const auto& [name, bytes] : files) {
    TempDir::write(dir.file(name), bytes);
  }
  TempDir::write(dir.file("keys"), keys);
  Outcome outcome{ProgramRun{program, {}, dir.path(), dir.file("keys")}.run(), "", "", {}, ""};
  if (TempDir::exists(dir.file("USERS.DAT"))) {
    outcome.users = TempDir::read(dir.file("USERS.DAT"));
  }
  if (TempDir::exists(dir.file("RATIOMON.LOG"))) {
    outcome.log = TempDir::read(dir.file("RATIOMON.LOG"));
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    outcome.names.insert(entry.path().filename().string());
  }
  outcome.folder =
      program == testing::builtRatiomon() ? dir.path() : testing::programPath(dir.path());
  return outcome;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// This build's standard error in the words of the system of the program under test: the null
// device, the screen's window, the advice on line ends, the folder the run was in and the
// system's own texts for its errors.
std::string inItsWords(std::string errors, const Outcome& here, const Outcome& there) {
  replaceAll(errors, "\"" + here.folder + "\"", "\"" + there.folder + "\"");
  if (!testing::programIsWindows()) {
    return errors;
  }
  constexpr HostConventions unix = HostConventions::unix();
  constexpr HostConventions windows = HostConventions::windows();
  replaceAll(errors, "from " + std::string(unix.nullDevice),
             "from " + std::string(windows.nullDevice));
  replaceAll(errors, "needs a " + std::string(unix.window),
             "needs a " + std::string(windows.window));
  replaceAll(errors, unix.crLfHowTo, windows.crLfHowTo);
  // The C library's words, and wine's for the same error.
  replaceAll(errors, "No such file or directory", "File not found");
  return testing::programText(errors);
}

std::string generated(int records, int seed, int leeches, int uploaders) {
  TempDir dir;
  const std::string path = dir.file("board");
  ProgramRun generator{RATIOMON_MAKE_BOARD,
                       {"large", path, std::to_string(records), std::to_string(seed),
                        std::to_string(leeches), std::to_string(uploaders)},
                       dir.path()};
  EXPECT_EQ(generator.run().exitStatus, 0);
  return TempDir::read(path);
}

std::string config(const char* minDownloads, const char* leechLevel, const char* restoreLevel) {
  return BoardBuilder::config("USERS.DAT", "UPLOAD TO RAISE YOUR ACCESS", minDownloads, leechLevel,
                              restoreLevel, "50");
}

std::string pathConfig(const char* path) {
  return BoardBuilder::config(path, "UPLOAD TO RAISE YOUR ACCESS", "10", "10", "20", "50");
}

TEST(CrossRunTest, TheSameBoardsGiveTheSameFilesLogsAndScreens) {
  if (testing::ratiomonBinary() == testing::builtRatiomon()) {
    GTEST_SKIP() << "no other program under test (RATIOMON_PROGRAM)";
  }
  const std::string demoUsers = TempDir::read(testing::sourcePath("demo/USERS.DAT"));
  const std::string demoConfig = TempDir::read(testing::sourcePath("demo/RATIOMON.CFG"));
  const std::string large = generated(5000, 11, 10, 30);
  const Board boards[] = {
      {"the demo board", {{"RATIOMON.CFG", demoConfig}, {"USERS.DAT", demoUsers}}, ""},
      {"the example board, every byte seeded",
       {{"RATIOMON.CFG", config("10", "10", "20")}, {"USERS.DAT", BoardBuilder::exampleBoard()}},
       ""},
      {"a large board, the usual rules",
       {{"RATIOMON.CFG", config("10", "10", "20")}, {"USERS.DAT", large}},
       ""},
      {"a large board, rules that change nothing",
       {{"RATIOMON.CFG", config("-1", "10", "5")}, {"USERS.DAT", large}},
       ""},
      {"a large board, rules that change every user below the exempt level",
       {{"RATIOMON.CFG", config("0", "10", "10.5")}, {"USERS.DAT", large}},
       ""},
      {"fractional levels and a tail",
       {{"RATIOMON.CFG", config("&H0A", "12.5", "1E1")},
        {"USERS.DAT", demoUsers + std::string(585, '\xA5')}},
       ""},
      {"a level too large for a record",
       {{"RATIOMON.CFG", config("10", "40000", "20")}, {"USERS.DAT", demoUsers}},
       ""},
      {"keys on standard input",
       {{"RATIOMON.CFG", demoConfig}, {"USERS.DAT", demoUsers}},
       "ab\x1b"},
      {"a byte 0 on standard input",
       {{"RATIOMON.CFG", demoConfig}, {"USERS.DAT", demoUsers}},
       std::string(1, '\0')},
      {"a missing user file", {{"RATIOMON.CFG", demoConfig}}, ""},
      {"a configuration with LF line ends",
       {{"RATIOMON.CFG", "USERS.DAT\n1\n10\n10\n20\n50\n"}, {"USERS.DAT", demoUsers}},
       ""},
      {"no configuration", {{"USERS.DAT", demoUsers}}, ""},
      {"a configuration beside a missing one, as Notepad names it",
       {{"RATIOMON.CFG.txt", demoConfig}, {"USERS.DAT", demoUsers}},
       ""},
  };
  for (const Board& board : boards) {
    SCOPED_TRACE(board.what);
    const Outcome expected = runOn(testing::builtRatiomon(), board.files, board.keys);
    const Outcome seen = runOn(testing::ratiomonBinary(), board.files, board.keys);
    EXPECT_EQ(seen.result.exitStatus, expected.result.exitStatus);
    EXPECT_TRUE(seen.users == expected.users) << "the user files differ";
    EXPECT_EQ(seen.log, expected.log);
    EXPECT_EQ(seen.result.output, testing::programText(expected.result.output));
    EXPECT_EQ(seen.result.errors, inItsWords(expected.result.errors, expected, seen));
    EXPECT_EQ(seen.names, expected.names);
  }
}

// Blanks and periods at the end of a name: Windows drops them, as DOS did, so the board's own
// USERS.DAT is walked; on Linux they are part of the name, and a run creates that other file
// empty and walks no one.
TEST(CrossRunTest, ANameEndingInBlanksOrPeriodsNamesTheFileAsEachSystemDoes) {
  if (testing::ratiomonBinary() == testing::builtRatiomon()) {
    GTEST_SKIP() << "no other program under test (RATIOMON_PROGRAM)";
  }
  const std::string demoUsers = TempDir::read(testing::sourcePath("demo/USERS.DAT"));
  for (const char* path : {"USERS.DAT ", "USERS.DAT.", "USERS.DAT . "}) {
    SCOPED_TRACE(std::string("\"") + path + "\"");
    const Files files = {{"RATIOMON.CFG", pathConfig(path)}, {"USERS.DAT", demoUsers}};
    const Outcome here = runOn(testing::builtRatiomon(), files, "");
    EXPECT_EQ(here.users, demoUsers) << "Linux leaves USERS.DAT alone";
    EXPECT_EQ(here.names,
              (std::set<std::string>{"RATIOMON.CFG", "RATIOMON.JNL", "RATIOMON.LOG", "USERS.DAT",
                                     "keys", path}));

    const Outcome seen = runOn(testing::ratiomonBinary(), files, "");
    if (!testing::programIsWindows()) {
      // Another Linux host's program names the file as this one does.
      EXPECT_TRUE(seen.users == here.users);
      EXPECT_EQ(seen.log, here.log);
      EXPECT_EQ(seen.names, here.names);
      continue;
    }
    const Outcome asWalked =
        runOn(testing::builtRatiomon(),
              {{"RATIOMON.CFG", pathConfig("USERS.DAT")}, {"USERS.DAT", demoUsers}}, "");
    EXPECT_NE(asWalked.users, demoUsers);
    EXPECT_TRUE(seen.users == asWalked.users) << "Windows walks USERS.DAT itself";
    EXPECT_EQ(seen.log, asWalked.log);
    EXPECT_EQ(seen.names, asWalked.names) << "and creates no other file";
  }
}

}  // namespace
}  // namespace ratiomon
