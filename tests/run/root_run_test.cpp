// Runs by root through the built programs, where another user could have planted a name and
// where nobody could: each place that another user could change is refused (status 1) before
// the next step, named with the command that runs the program as its owner, and nothing is
// changed; a board of root's own, below /tmp as CI's is, runs as ever. The cases need root; CI
// runs the tests as root, and they are registered only there.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/board_builder.h"
#include "support/built_programs.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::ProgramRun;
using testing::TempDir;

// A user with no name in /etc/passwd.
constexpr unsigned kNoName = 48123;

void give(const std::string& path, unsigned owner) {
  ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
}

// The board's folder and a folder of another user's beside it, for a user file that lies
// elsewhere.
struct Boards {
  TempDir board;
  TempDir other;
  std::string victim;  // a file of root's that no run may touch
  std::string victimBytes = "root's own file\n";
  std::string start;  // the folder the program is started in: the board's, unless arranged
};

struct Case {
  const char* what;
  std::function<void(Boards&)> arrange;
  bool preview;
  bool asRoot;
  int status;
  std::vector<std::string> errorsHold;
  bool changes;  // whether the run changes the board (a good run)
};

TEST(RootRunTest, ARootRunWhereAnotherUserCouldPlantIsRefusedBeforeTheNextStep) {
  ASSERT_TRUE(testing::runningAsRoot()) << "registered only where the tests run as root";
  const std::string sudo = "run it as that user, such as with sudo -u nobody ";
  const Case cases[] = {
      {"root's own board below /tmp", [](Boards&) {}, false, true, 0, {}, true},
      {"root's preview of its own board", [](Boards&) {}, true, true, 0, {}, false},
      {"a board folder of another user's",
       [](Boards& b) { testing::handToRunner(b.board.path()); },
       false,
       true,
       1,
       {"ratiomon: this run is root's, and the folder \"", "\" belongs to the user \"nobody\"",
        "this run refused and changed nothing: " + sudo +
            "ratiomon (and User=nobody in a systemd unit)"},
       false},
      {"a preview in a board folder of another user's",
       [](Boards& b) { testing::handToRunner(b.board.path()); },
       true,
       true,
       1,
       {"ratiomon-preview: this preview is root's, and the folder \"",
        "a run by root is refused there and changes nothing: " + sudo + "ratiomon-preview"},
       false},
      {"a board folder of a user without a name",
       [](Boards& b) { give(b.board.path(), kNoName); },
       false,
       true,
       1,
       {"belongs to the user \"#48123\"",
        "sudo -u '#48123' ratiomon (and User=48123 in a systemd unit)"},
       false},
      // The sticky bit keeps a name from being renamed, not from being planted before the run.
      {"a board folder of root's that others may write",
       [](Boards& b) { ::chmod(b.board.path().c_str(), 01777); },
       false,
       true,
       1,
       {"\" may be written by users other than root", "(chmod go-w \""},
       false},
      {"a folder above the board's that is another user's",
       [](Boards& b) {
         b.start = b.other.file("board");
         std::filesystem::create_directory(b.start);
         for (const char* name : {"RATIOMON.CFG", "USERS.DAT"}) {
           std::filesystem::copy_file(b.board.file(name), b.start + "/" + name);
         }
         give(b.other.path(), testing::kNobody);
       },
       false,
       true,
       1,
       {"belongs to the user \"nobody\""},
       false},
      {"RATIOMON.CFG of another user's",
       [](Boards& b) { give(b.board.file("RATIOMON.CFG"), testing::kNobody); },
       false,
       true,
       1,
       {"ratiomon: this run is root's, and RATIOMON.CFG belongs to the user \"nobody\""},
       false},
      {"RATIOMON.CFG of root's that others may write",
       [](Boards& b) { ::chmod(b.board.file("RATIOMON.CFG").c_str(), 0666); },
       false,
       true,
       1,
       {"RATIOMON.CFG may be written by users other than root"},
       false},
      {"a user file in a folder of another user's",
       [](Boards& b) {
         TempDir::write(
             b.board.file("RATIOMON.CFG"),
             BoardBuilder::config(b.other.file("USERS.DAT"), "NOTE", "10", "10", "20", "50"));
         std::filesystem::copy_file(b.board.file("USERS.DAT"), b.other.file("USERS.DAT"));
         give(b.other.path(), testing::kNobody);
       },
       false,
       true,
       1,
       {"and the folder \"", "\" on the way to the user file \"", "belongs to the user \"nobody\""},
       false},
      {"a user file of another user's",
       [](Boards& b) { give(b.board.file("USERS.DAT"), testing::kNobody); },
       false,
       true,
       1,
       {"this run is root's, and the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) belongs "
        "to the user \"nobody\""},
       false},
      {"a missing user file in a folder of another user's",
       [](Boards& b) {
         TempDir::write(
             b.board.file("RATIOMON.CFG"),
             BoardBuilder::config(b.other.file("NEW.DAT"), "NOTE", "10", "10", "20", "50"));
         give(b.other.path(), testing::kNobody);
       },
       false,
       true,
       1,
       {"belongs to the user \"nobody\""},
       false},
      // Root's own link in root's folder is followed, and what it leads to is judged in turn.
      {"a user file that is root's link into another user's folder",
       [](Boards& b) {
         std::filesystem::copy_file(b.board.file("USERS.DAT"), b.other.file("USERS.DAT"));
         std::filesystem::remove(b.board.file("USERS.DAT"));
         std::filesystem::create_symlink(b.other.file("USERS.DAT"), b.board.file("USERS.DAT"));
         give(b.other.path(), testing::kNobody);
       },
       false,
       true,
       1,
       {"belongs to the user \"nobody\""},
       false},
      {"a user file that is root's link to root's file",
       [](Boards& b) {
         std::filesystem::copy_file(b.board.file("USERS.DAT"), b.other.file("USERS.DAT"));
         std::filesystem::remove(b.board.file("USERS.DAT"));
         std::filesystem::create_symlink(b.other.file("USERS.DAT"), b.board.file("USERS.DAT"));
       },
       false,
       true,
       0,
       {},
       true},
      // The board's user meets a log that root left.
      {"the board's user after root's run",
       [](Boards& b) {
         testing::handToRunner(b.board.path());
         TempDir::write(b.board.file("RATIOMON.LOG"), "root's log\r\n");
         give(b.board.file("RATIOMON.LOG"), 0);
       },
       false,
       false,
       1,
       {"ratiomon: RATIOMON.LOG cannot be replaced in the current folder: Permission denied; it "
        "belongs to the user \"root\""},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Boards b;
    BoardBuilder::copyDemo(b.board.path());
    b.victim = b.other.file("VICTIM");
    b.start = b.board.path();
    TempDir::write(b.victim, b.victimBytes);
    c.arrange(b);
    const std::string users = b.start + "/USERS.DAT";
    const std::string usersBefore = TempDir::read(users);
    const bool logBefore = TempDir::exists(b.start + "/RATIOMON.LOG");
    ProgramRun program{
        c.preview ? testing::previewBinary() : testing::ratiomonBinary(), {}, b.start};
    program.unprivileged = !c.asRoot;
    const ProgramRun::Result result = program.run();
    EXPECT_EQ(result.exitStatus, c.status) << result.errors;
    for (const std::string& text : c.errorsHold) {
      EXPECT_NE(result.errors.find(text), std::string::npos) << text << "\nin:\n" << result.errors;
    }
    if (c.status == 0) {
      EXPECT_EQ(result.errors, "");
    }
    EXPECT_EQ(TempDir::read(b.victim), b.victimBytes);
    if (c.changes) {
      EXPECT_NE(TempDir::read(users), usersBefore);
    } else {
      EXPECT_EQ(TempDir::read(users), usersBefore) << "nothing changed";
      if (!logBefore && c.status != 0) {
        EXPECT_FALSE(TempDir::exists(b.start + "/RATIOMON.LOG")) << "no log created";
      }
    }
  }
}

}  // namespace
}  // namespace ratiomon
