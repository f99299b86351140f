// The program under test against this build's own ratiomon, on the same boards: the user file
// and the log byte for byte, the screen text and the exit status. Runs when another program is
// under test (the Windows build runs it with ratiomon.exe under wine); with this build's own
// program there is nothing to compare.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board_builder.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::ProgramRun;
using testing::TempDir;

struct Board {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // name and bytes
  std::string keys;                                        // standard input
};

struct Outcome {
  ProgramRun::Result result;
  std::string users;
  std::string log;
};

Outcome runOn(const std::string& program, const Board& board) {
  TempDir dir;
  for (const auto& [name, bytes] : board.files) {
    TempDir::write(dir.file(name), bytes);
  }
  TempDir::write(dir.file("keys"), board.keys);
  Outcome outcome{ProgramRun{program, {}, dir.path(), dir.file("keys")}.run(), "", ""};
  if (TempDir::exists(dir.file("USERS.DAT"))) {
    outcome.users = TempDir::read(dir.file("USERS.DAT"));
  }
  if (TempDir::exists(dir.file("RATIOMON.LOG"))) {
    outcome.log = TempDir::read(dir.file("RATIOMON.LOG"));
  }
  return outcome;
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
  };
  for (const Board& board : boards) {
    SCOPED_TRACE(board.what);
    const Outcome expected = runOn(testing::builtRatiomon(), board);
    const Outcome seen = runOn(testing::ratiomonBinary(), board);
    EXPECT_EQ(seen.result.exitStatus, expected.result.exitStatus);
    EXPECT_TRUE(seen.users == expected.users) << "the user files differ";
    EXPECT_EQ(seen.log, expected.log);
    EXPECT_EQ(seen.result.output, testing::programText(expected.result.output));
  }
}

}  // namespace
}  // namespace ratiomon
