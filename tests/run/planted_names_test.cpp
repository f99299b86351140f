// Names planted in a board's folder as a hostile user of the machine would plant them, through
// the built programs: symbolic links of another user's (to a file of the board's user, to one
// of root's, to nothing), hard links, one file under two or three of the names, devices, FIFOs,
// folders, a log that may only be written, a log another run holds. Each row goes through the
// run and the preview, which must answer alike, as the board's user and as root; each checks
// the status, the cause, and that nothing outside the board's own files changed: the bytes of
// two files elsewhere, one of the board's user and one of root's, and the names beside them.
// Arranging another user's links needs root, so the cases are registered only where the tests
// run as root (CI's do), and the board's user is the unprivileged one of unprivileged.h.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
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

const std::string kHeader =
    "RATIOMON.LOG - KEST LEECH CHECKER LOG FILE - RUN DATE: 07-03-1996\r\n" + std::string(65, '-') +
    "\r\n\r\n";

// A killed run's log of more than one piece of the keep (64 KiB): entry lines and no summary.
std::string killedLog() {
  std::string log = kHeader;
  while (log.size() < 3 * 64 * 1024 + 100) {
    log += "NIGHT OWL            LEECH OLDSEC: 30  NEWSEC: 10  #DL: 15  #UL: 0 \r\n";
  }
  return log;
}

// The board's folder, and a folder elsewhere holding what no run may touch.
struct Scene {
  Scene() = default;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene() {
    if (held >= 0) {
      ::close(held);
    }
  }
  TempDir board;
  TempDir elsewhere;
  std::string own;    // a file of the board's user's, which that user may write
  std::string roots;  // a file of root's, which every user may write
  int held = -1;      // the test's descriptor of a log whose lock it holds, as another run would
  std::string file(const char* name) const { return board.file(name); }
};

void link(const std::string& target, const std::string& name) {
  std::filesystem::remove(name);
  ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0) << name;
}

void hardLink(const std::string& target, const std::string& name) {
  std::filesystem::remove(name);
  ASSERT_EQ(::link(target.c_str(), name.c_str()), 0) << name;
}

void mine(const std::string& name) {
  ASSERT_EQ(::lchown(name.c_str(), testing::kNobody, testing::kNobody), 0) << name;
}

struct Row {
  const char* what;
  // Planted after the folder is laid and given to its owner: what is made here is root's,
  // another user to the board's.
  std::function<void(Scene&)> plant;
  bool unfinished;    // RATIOMON.LOG holds a killed run's entries, so that RATIOUNF.LOG is reached
  int status;         // the run's and the preview's
  std::string cause;  // standard error holds it, after the program's name
};

// The run and the preview over the scene a row plants, as `root` or as the board's user, and
// every check of the row.
void runRow(const Row& row, bool root, bool rootsFolder) {
  const std::string killed = killedLog();
  for (const bool preview : {false, true}) {
    SCOPED_TRACE(std::string(row.what) + (preview ? ", preview" : ", run") +
                 (root ? ", as root" : ", as the board's user"));
    Scene scene;
    BoardBuilder::copyDemo(scene.board.path());
    TempDir::write(scene.file("RATIOMON.LOG"), row.unfinished ? killed : "an older log\r\n");
    scene.own = scene.elsewhere.file("OWN");
    scene.roots = scene.elsewhere.file("ROOTS");
    TempDir::write(scene.own, "the board's user's own file\n");
    TempDir::write(scene.roots, "root's own file\n");
    ASSERT_EQ(::chmod(scene.roots.c_str(), 0666), 0);
    if (!rootsFolder) {
      testing::handToRunner(scene.board.path());
      mine(scene.own);
    }
    row.plant(scene);

    const auto snapshot = [&](const TempDir& dir) {
      std::string seen;
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        seen += entry.path().filename().string() + "=";
        if (entry.is_regular_file() && !entry.is_symlink()) {
          seen += TempDir::read(entry.path().string());
        }
        seen += "\n";
      }
      return seen;
    };
    const std::string elsewhereBefore = snapshot(scene.elsewhere);
    const std::string boardBefore = snapshot(scene.board);

    ProgramRun program{
        preview ? testing::previewBinary() : testing::ratiomonBinary(), {}, scene.board.path()};
    program.unprivileged = !root;
    program.secondsAllowed = 20;
    // A log copied into itself would grow without end.
    program.fileSizeLimit = 4 << 20;
    const ProgramRun::Result result = program.run();

    EXPECT_EQ(result.signal, 0) << "it did not end by itself";
    EXPECT_EQ(result.exitStatus, row.status) << result.errors;
    const std::string name = preview ? "ratiomon-preview: " : "ratiomon: ";
    if (!row.cause.empty()) {
      EXPECT_NE(result.errors.find(name), std::string::npos) << result.errors;
      EXPECT_NE(result.errors.find(row.cause), std::string::npos) << row.cause << "\nin:\n"
                                                                  << result.errors;
    }
    EXPECT_EQ(snapshot(scene.elsewhere), elsewhereBefore) << "nothing elsewhere changed";
    if (row.status == 1 || preview) {
      EXPECT_EQ(snapshot(scene.board), boardBefore) << "the board's files as they were";
    }
  }
}

const std::string kLinkOfRoots = "it is a symbolic link that belongs to the user \"root\"";

// What every row plants, for the board's user; the expectations are the board's user's.
std::vector<Row> plantedRows() {
  return {
      // RATIOMON.LOG.
      {"another user's link to the board's user's file as RATIOMON.LOG",
       [](Scene& s) { link(s.own, s.file("RATIOMON.LOG")); }, false, 1,
       "RATIOMON.LOG cannot be created or replaced in the current folder: " + kLinkOfRoots},
      {"another user's link to nothing as RATIOMON.LOG",
       [](Scene& s) { link(s.elsewhere.file("NEW"), s.file("RATIOMON.LOG")); }, false, 1,
       kLinkOfRoots},
      {"another user's link to /dev/null as RATIOMON.LOG",
       [](Scene& s) { link("/dev/null", s.file("RATIOMON.LOG")); }, false, 1, kLinkOfRoots},
      {"the board's own link to /dev/null as RATIOMON.LOG",
       [](Scene& s) {
         link("/dev/null", s.file("RATIOMON.LOG"));
         mine(s.file("RATIOMON.LOG"));
       },
       false, 0, ""},
      // A device that reads without end: nothing reads it.
      {"the board's own link to /dev/zero as RATIOMON.LOG",
       [](Scene& s) {
         link("/dev/zero", s.file("RATIOMON.LOG"));
         mine(s.file("RATIOMON.LOG"));
       },
       false, 0, ""},
      {"a hard link to root's file as RATIOMON.LOG",
       [](Scene& s) { hardLink(s.roots, s.file("RATIOMON.LOG")); }, false, 1,
       "it has 2 names (hard links) and belongs to the user \"root\""},
      {"RATIOMON.LOG a hard link to USERS.DAT",
       [](Scene& s) { hardLink(s.file("USERS.DAT"), s.file("RATIOMON.LOG")); }, false, 1,
       "the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) and \"RATIOMON.LOG\" are one file"},
      {"the board's own link from RATIOMON.LOG to USERS.DAT",
       [](Scene& s) {
         link("USERS.DAT", s.file("RATIOMON.LOG"));
         mine(s.file("RATIOMON.LOG"));
       },
       false, 1,
       "the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) and \"RATIOMON.LOG\" are one file"},
      {"line 1 naming RATIOMON.LOG",
       [](Scene& s) {
         TempDir::write(s.file("RATIOMON.CFG"),
                        BoardBuilder::config("RATIOMON.LOG", "NOTE", "10", "10", "20", "50"));
         mine(s.file("RATIOMON.CFG"));
       },
       false, 1,
       "the user file \"RATIOMON.LOG\" (line 1 of RATIOMON.CFG) and \"RATIOMON.LOG\" are one "
       "file"},
      {"USERS.DAT, RATIOMON.LOG and RATIOUNF.LOG one file",
       [](Scene& s) {
         hardLink(s.file("USERS.DAT"), s.file("RATIOMON.LOG"));
         hardLink(s.file("USERS.DAT"), s.file("RATIOUNF.LOG"));
       },
       false, 1,
       "the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) and \"RATIOMON.LOG\" are one file"},
      {"a FIFO nobody reads as RATIOMON.LOG",
       [](Scene& s) {
         std::filesystem::remove(s.file("RATIOMON.LOG"));
         ASSERT_EQ(::mkfifo(s.file("RATIOMON.LOG").c_str(), 0600), 0);
         mine(s.file("RATIOMON.LOG"));
       },
       false, 1,
       "RATIOMON.LOG cannot be created or replaced in the current folder: No such device or "
       "address"},
      {"a folder as RATIOMON.LOG",
       [](Scene& s) {
         std::filesystem::remove(s.file("RATIOMON.LOG"));
         std::filesystem::create_directory(s.file("RATIOMON.LOG"));
         mine(s.file("RATIOMON.LOG"));
       },
       false, 1,
       "RATIOMON.LOG cannot be created or replaced in the current folder: Is a directory"},
      {"RATIOMON.LOG held by another run",
       [](Scene& s) {
         // A lock of the open file's own, which the test's reading of the log does not let go
         // of; it tells no process.
         s.held = ::open(s.file("RATIOMON.LOG").c_str(), O_RDWR | O_CLOEXEC);
         ASSERT_GE(s.held, 0);
         struct flock lock {};
         lock.l_type = F_WRLCK;
         lock.l_whence = SEEK_SET;
         ASSERT_EQ(::fcntl(s.held, F_OFD_SETLK, &lock), 0);
       },
       false, 1, "RATIOMON.LOG is in use: another run holds its lock, so a run is in progress"},
      // The board's user may not read it, so nothing of it is kept, by a run or a preview.
      {"a killed run's RATIOMON.LOG that may only be written",
       [](Scene& s) { ASSERT_EQ(::chmod(s.file("RATIOMON.LOG").c_str(), 0200), 0); }, true, 0, ""},
      // RATIOUNF.LOG, reached with a killed run's log in place.
      {"another user's link to the board's user's file as RATIOUNF.LOG",
       [](Scene& s) { link(s.own, s.file("RATIOUNF.LOG")); }, true, 1,
       "could not be kept in RATIOUNF.LOG: " + kLinkOfRoots},
      {"another user's link to nothing as RATIOUNF.LOG",
       [](Scene& s) { link(s.elsewhere.file("NEW"), s.file("RATIOUNF.LOG")); }, true, 1,
       "could not be kept in RATIOUNF.LOG: " + kLinkOfRoots},
      {"RATIOUNF.LOG a hard link to RATIOMON.LOG",
       [](Scene& s) { hardLink(s.file("RATIOMON.LOG"), s.file("RATIOUNF.LOG")); }, true, 1,
       "\"RATIOMON.LOG\" and \"RATIOUNF.LOG\" are one file"},
      {"the board's own link from RATIOUNF.LOG to RATIOMON.LOG",
       [](Scene& s) {
         link("RATIOMON.LOG", s.file("RATIOUNF.LOG"));
         mine(s.file("RATIOUNF.LOG"));
       },
       true, 1, "\"RATIOMON.LOG\" and \"RATIOUNF.LOG\" are one file"},
      {"RATIOUNF.LOG a hard link to USERS.DAT",
       [](Scene& s) { hardLink(s.file("USERS.DAT"), s.file("RATIOUNF.LOG")); }, true, 1,
       "the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) and \"RATIOUNF.LOG\" are one file"},
      {"a FIFO nobody reads as RATIOUNF.LOG",
       [](Scene& s) {
         ASSERT_EQ(::mkfifo(s.file("RATIOUNF.LOG").c_str(), 0600), 0);
         mine(s.file("RATIOUNF.LOG"));
       },
       true, 1, "could not be kept in RATIOUNF.LOG: No such device or address"},
      {"a folder as RATIOUNF.LOG",
       [](Scene& s) {
         std::filesystem::create_directory(s.file("RATIOUNF.LOG"));
         mine(s.file("RATIOUNF.LOG"));
       },
       true, 1, "could not be kept in RATIOUNF.LOG: Is a directory"},
      {"a RATIOUNF.LOG that may not be written",
       [](Scene& s) {
         TempDir::write(s.file("RATIOUNF.LOG"), "");
         mine(s.file("RATIOUNF.LOG"));
         ASSERT_EQ(::chmod(s.file("RATIOUNF.LOG").c_str(), 0444), 0);
       },
       true, 1, "could not be kept in RATIOUNF.LOG: Permission denied"},
      // The user file.
      {"another user's link to the board's user's file as USERS.DAT",
       [](Scene& s) { link(s.own, s.file("USERS.DAT")); }, false, 1,
       "the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) cannot be opened for reading and "
       "writing: " +
           kLinkOfRoots},
      {"another user's link to nothing as USERS.DAT",
       [](Scene& s) { link(s.elsewhere.file("NEW"), s.file("USERS.DAT")); }, false, 1,
       kLinkOfRoots},
      {"a hard link to root's file as USERS.DAT",
       [](Scene& s) { hardLink(s.roots, s.file("USERS.DAT")); }, false, 1,
       "it has 2 names (hard links) and belongs to the user \"root\""},
      {"line 1 naming RATIOMON.CFG",
       [](Scene& s) {
         TempDir::write(s.file("RATIOMON.CFG"),
                        BoardBuilder::config("RATIOMON.CFG", "NOTE", "10", "10", "20", "50"));
         mine(s.file("RATIOMON.CFG"));
       },
       false, 1,
       "\"RATIOMON.CFG\" and the user file \"RATIOMON.CFG\" (line 1 of RATIOMON.CFG) are one "
       "file"},
      {"the board's own link to /dev/zero as USERS.DAT",
       [](Scene& s) {
         link("/dev/zero", s.file("USERS.DAT"));
         mine(s.file("USERS.DAT"));
       },
       false, 1, "it is a pipe or a device, which cannot be read record by record"},
      {"a FIFO as USERS.DAT",
       [](Scene& s) {
         std::filesystem::remove(s.file("USERS.DAT"));
         ASSERT_EQ(::mkfifo(s.file("USERS.DAT").c_str(), 0600), 0);
         mine(s.file("USERS.DAT"));
       },
       false, 1, "it is a pipe or a device, which cannot be read record by record"},
      {"a folder as USERS.DAT",
       [](Scene& s) {
         std::filesystem::remove(s.file("USERS.DAT"));
         std::filesystem::create_directory(s.file("USERS.DAT"));
         mine(s.file("USERS.DAT"));
       },
       false, 1, "Is a directory"},
      {"a USERS.DAT that may only be written",
       [](Scene& s) { ASSERT_EQ(::chmod(s.file("USERS.DAT").c_str(), 0200), 0); }, false, 1,
       "cannot be opened for reading and writing: Permission denied"},
  };
}

TEST(PlantedNamesTest, AsTheBoardsUserNothingButTheBoardsOwnFilesIsTouched) {
  ASSERT_TRUE(testing::runningAsRoot()) << "registered only where the tests run as root";
  for (const Row& row : plantedRows()) {
    runRow(row, false, false);
  }
}

// Root takes nothing from a folder another user owns, whatever is planted there; in its own
// folder its own links are followed, and a log with a second name is refused.
TEST(PlantedNamesTest, AsRootNothingIsTakenWhereAnotherUserCouldPlant) {
  ASSERT_TRUE(testing::runningAsRoot()) << "registered only where the tests run as root";
  for (Row row : plantedRows()) {
    row.status = 1;
    row.cause = "is root's, and the folder \"";
    runRow(row, true, false);
  }
  const Row inRootsFolder[] = {
      {"root's own link to /dev/null as RATIOMON.LOG",
       [](Scene& s) { link("/dev/null", s.file("RATIOMON.LOG")); }, false, 0, ""},
      {"a hard link to root's file as RATIOMON.LOG",
       [](Scene& s) { hardLink(s.roots, s.file("RATIOMON.LOG")); }, false, 1,
       "it has 2 names (hard links), and a run by root does not write a file another name may "
       "have been planted for"},
      {"RATIOUNF.LOG a hard link to RATIOMON.LOG",
       [](Scene& s) { hardLink(s.file("RATIOMON.LOG"), s.file("RATIOUNF.LOG")); }, true, 1,
       "it has 2 names (hard links)"},
      {"root's own link from RATIOUNF.LOG to RATIOMON.LOG",
       [](Scene& s) { link("RATIOMON.LOG", s.file("RATIOUNF.LOG")); }, true, 1,
       "\"RATIOMON.LOG\" and \"RATIOUNF.LOG\" are one file"},
      // Root reads what only its owner may write: the killed run's log is kept.
      {"a killed run's RATIOMON.LOG that may only be written",
       [](Scene& s) { ASSERT_EQ(::chmod(s.file("RATIOMON.LOG").c_str(), 0200), 0); }, true, 3,
       "to the end of RATIOUNF.LOG"},
  };
  for (const Row& row : inRootsFolder) {
    runRow(row, true, true);
  }
}

}  // namespace
}  // namespace ratiomon
