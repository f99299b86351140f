// One file under two names as the board's own user makes them, through the built programs: hard
// links, line 1 naming one of the program's own files, a name in another case. The first case
// needs no root, and runs against the Windows programs under wine too, where CreateHardLink's
// links and ln's are the same file index, and a name in another case is the same file. The
// cases of a FAT volume mount one, which needs root and a kernel that mounts vfat: they are
// registered only there, for the Linux programs.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/board_builder.h"
#include "support/built_programs.h"
#include "support/io_faults.h"
#include "support/mounted_image.h"
#include "support/paused_program.h"
#include "support/piped_program.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::PipedProgram;
using testing::ProgramRun;
using testing::TempDir;

void hardLink(const std::string& target, const std::string& name) {
  std::filesystem::remove(name);
  ASSERT_EQ(::link(target.c_str(), name.c_str()), 0) << name;
}

// A killed run's log of more than one 64 KiB piece: copied into itself, it would grow without
// end.
std::string killedLog() {
  std::string log = "RATIOMON.LOG - KEST LEECH CHECKER LOG FILE - RUN DATE: 07-03-1996\r\n" +
                    std::string(65, '-') + "\r\n\r\n";
  for (int user = 0; log.size() < 100 * 1024; ++user) {
    log += "USER " + std::to_string(user) + " LEECH OLDSEC: 30  NEWSEC: 10  #DL: 15  #UL: 0 \r\n";
  }
  return log;
}

// Run and preview alike; the board's own files must stay as they were. A name in another case
// is the same file on Windows and another file on Linux.
TEST(DistinctNamesTest, OneFileUnderTwoNamesIsRefusedBeforeAnythingIsWritten) {
  const bool windows = testing::programIsWindows();
  const std::string killed = killedLog();
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> arrange;
    int status;
    std::string cause;
    int unixStatus = -1;  // where Linux takes it otherwise
  };
  const auto config = [](const TempDir& dir, const std::string& line1) {
    TempDir::write(dir.file("RATIOMON.CFG"),
                   BoardBuilder::config(line1, "NOTE", "10", "10", "20", "50"));
  };
  const Case cases[] = {
      {"RATIOMON.LOG a hard link to USERS.DAT",
       [](const TempDir& dir) { hardLink(dir.file("USERS.DAT"), dir.file("RATIOMON.LOG")); }, 1,
       "the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) and \"RATIOMON.LOG\" are one file"},
      // A sysop's own second name of the log is let be, until a run would add it to itself.
      {"RATIOUNF.LOG a hard link to a killed run's RATIOMON.LOG",
       [&](const TempDir& dir) {
         TempDir::write(dir.file("RATIOMON.LOG"), killed);
         hardLink(dir.file("RATIOMON.LOG"), dir.file("RATIOUNF.LOG"));
       },
       1, "\"RATIOMON.LOG\" and \"RATIOUNF.LOG\" are one file"},
      // The journal is emptied when a run begins it: as the user file, it would be lost.
      {"RATIOMON.JNL a hard link to USERS.DAT",
       [](const TempDir& dir) { hardLink(dir.file("USERS.DAT"), dir.file("RATIOMON.JNL")); }, 1,
       "the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) and \"RATIOMON.JNL\" are one file"},
      {"line 1 naming RATIOMON.JNL, the board's file under that name",
       [&](const TempDir& dir) {
         config(dir, "RATIOMON.JNL");
         std::filesystem::copy_file(dir.file("USERS.DAT"), dir.file("RATIOMON.JNL"));
       },
       1,
       "the user file \"RATIOMON.JNL\" (line 1 of RATIOMON.CFG) and \"RATIOMON.JNL\" are one "
       "file"},
      {"line 1 naming RATIOMON.LOG", [&](const TempDir& dir) { config(dir, "RATIOMON.LOG"); }, 1,
       "the user file \"RATIOMON.LOG\" (line 1 of RATIOMON.CFG) and \"RATIOMON.LOG\" are one "
       "file"},
      {"line 1 naming RATIOMON.CFG", [&](const TempDir& dir) { config(dir, "RATIOMON.CFG"); }, 1,
       "\"RATIOMON.CFG\" and the user file \"RATIOMON.CFG\" (line 1 of RATIOMON.CFG) are one "
       "file"},
      {"line 1 naming the log in another case",
       [&](const TempDir& dir) { config(dir, "ratiomon.log"); }, 1,
       "the user file \"ratiomon.log\" (line 1 of RATIOMON.CFG) and \"RATIOMON.LOG\" are one "
       "file",
       3},
  };
  for (const Case& c : cases) {
    for (const bool preview : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (preview ? ", preview" : ", run"));
      TempDir dir;
      BoardBuilder::copyDemo(dir.path());
      TempDir::write(dir.file("RATIOMON.LOG"), "an older log\r\n");
      c.arrange(dir);
      const std::string users = TempDir::read(dir.file("USERS.DAT"));
      const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
      const bool journal = TempDir::exists(dir.file("RATIOMON.JNL"));
      const std::string journalBytes = journal ? TempDir::read(dir.file("RATIOMON.JNL")) : "";
      // As the board's user, who made the links; wine keeps its prefix in the tests' own user's
      // home, so the Windows programs run as that user.
      if (!windows) {
        testing::handToRunner(dir.path());
      }
      ProgramRun program{
          preview ? testing::previewBinary() : testing::ratiomonBinary(), {}, dir.path()};
      program.unprivileged = !windows;
      program.fileSizeLimit = 4 << 20;
      const ProgramRun::Result result = program.run();
      const int status = windows || c.unixStatus < 0 ? c.status : c.unixStatus;
      EXPECT_EQ(result.exitStatus, status) << result.errors;
      if (status != 1) {
        continue;
      }
      EXPECT_NE(result.errors.find(testing::programText(c.cause)), std::string::npos)
          << c.cause << "\nin:\n"
          << result.errors;
      EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), users);
      EXPECT_EQ(TempDir::read(dir.file("RATIOMON.LOG")), log);
      if (journal) {
        EXPECT_EQ(TempDir::read(dir.file("RATIOMON.JNL")), journalBytes);
      }
    }
  }
}

// A board on a FAT volume, as on a USB stick or a card from a DOS machine, owned by the board's
// user (mounted with its uid, as a sysop mounts one for the board) or by root. A name there
// is the same file in any case; and Linux numbers a file of it only while it holds the file in
// memory, giving it the next free number each time it reads the file in again.
class FatBoard {
 public:
  explicit FatBoard(bool root)
      : volume_(dir_.file("vfat.img"), dir_.file("vfat"), 8 * 1024,
                root ? ""
                     : "uid=" + std::to_string(testing::kNobody) +
                           ",gid=" + std::to_string(testing::kNobody),
                "mkfs.vfat") {
    // The board's user reaches the volume through the folder it is mounted in.
    ::chmod(dir_.path().c_str(), 0755);
  }

  const std::string& reason() const { return volume_.reason(); }
  const std::string& path() const { return volume_.path(); }
  std::string file(const char* name) const { return volume_.path() + "/" + name; }

  // The board anew: the example board, RATIOMON.CFG naming `line1`, an older RATIOMON.LOG or
  // a killed run's, and a RATIOUNF.LOG when `kept` is not empty.
  void lay(const std::string& line1, bool killed, const std::string& kept) const {
    for (const auto& entry : std::filesystem::directory_iterator(path())) {
      std::filesystem::remove_all(entry.path());
    }
    TempDir::write(file("RATIOMON.CFG"),
                   BoardBuilder::config(line1, "NOTE", "10", "10", "20", "50"));
    TempDir::write(file("USERS.DAT"), BoardBuilder::exampleBoard());
    TempDir::write(file("RATIOMON.LOG"), killed ? killedLog() : "an older log\r\n");
    if (!kept.empty()) {
      TempDir::write(file("RATIOUNF.LOG"), kept);
    }
  }

  // Makes the kernel forget the file by the name `name`, which nobody holds open, as it may
  // when memory is wanted, and returns the number it has then, looked up by `name`: the first
  // name the kernel meets it by again, as the program's open would be. Its pages go first,
  // written and dropped: a page read lately may still wait in another processor's queue, which
  // only the advice to drop them drains. Then the file, which the caches let go of only at the
  // second or third time of asking.
  ino_t forget(const char* name) const {
    const int fd = ::open(file(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0 || ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) {
      ADD_FAILURE() << "cannot drop the pages of " << name;
    }
    ::close(fd);
    for (int ask = 0; ask < 3; ++ask) {
      TempDir::write("/proc/sys/vm/drop_caches", "3");
    }
    struct stat after {};
    return ::stat(file(name).c_str(), &after) == 0 ? after.st_ino : 0;
  }

  // Every name the volume holds, with its bytes.
  std::string snapshot() const {
    std::string seen;
    for (const auto& entry : std::filesystem::directory_iterator(path())) {
      seen += entry.path().filename().string() + "=" + TempDir::read(entry.path().string()) + "\n";
    }
    return seen;
  }

 private:
  TempDir dir_;
  testing::MountedImage volume_;
};

const std::string kKeptBefore = "A LOG KEPT BEFORE\r\n";

// Line 1 naming one of the program's own files in another case is that file, there or still to
// be created: refused, by the run and the preview, as the board's user and as root, with the
// board as it was. Line 1 naming the user file in another case is the user file, and the run
// goes on.
TEST(DistinctNamesTest, OnAFatVolumeANameInAnotherCaseIsOneFile) {
  ASSERT_TRUE(testing::runningAsRoot()) << "registered only where the tests run as root";
  struct Case {
    const char* line1;
    bool killed;  // RATIOMON.LOG is a killed run's, so that RATIOUNF.LOG is reached
    int status;
    std::string cause;
  };
  const Case cases[] = {
      {"ratiomon.log", false, 1,
       "the user file \"ratiomon.log\" (line 1 of RATIOMON.CFG) and \"RATIOMON.LOG\" are one "
       "file"},
      {"ratiounf.log", true, 1,
       "the user file \"ratiounf.log\" (line 1 of RATIOMON.CFG) and \"RATIOUNF.LOG\" are one "
       "file"},
      {"ratiomon.cfg", false, 1,
       "\"RATIOMON.CFG\" and the user file \"ratiomon.cfg\" (line 1 of RATIOMON.CFG) are one "
       "file"},
      // Files that are not there, which a run would create under the other case.
      {"ratiomon.jnl", false, 1,
       "the user file \"ratiomon.jnl\" (line 1 of RATIOMON.CFG) and \"RATIOMON.JNL\" are one "
       "file"},
      {"ratiound.log", false, 1,
       "the user file \"ratiound.log\" (line 1 of RATIOMON.CFG) and \"RATIOUND.LOG\" are one "
       "file"},
      {"users.dat", false, 0, ""},
  };
  for (const bool root : {false, true}) {
    FatBoard board(root);
    ASSERT_EQ(board.reason(), "") << "registered only where the kernel can mount vfat";
    for (const Case& c : cases) {
      for (const bool preview : {false, true}) {
        SCOPED_TRACE(std::string(c.line1) + (preview ? ", preview" : ", run") +
                     (root ? ", as root" : ", as the board's user"));
        board.lay(c.line1, c.killed, kKeptBefore);
        const std::string before = board.snapshot();
        ProgramRun program{
            preview ? testing::previewBinary() : testing::ratiomonBinary(), {}, board.path()};
        program.unprivileged = !root;
        program.fileSizeLimit = 4 << 20;
        const ProgramRun::Result result = program.run();
        EXPECT_EQ(result.exitStatus, c.status) << result.errors;
        EXPECT_NE(result.errors.find(c.cause), std::string::npos) << c.cause << "\nin:\n"
                                                                  << result.errors;
        if (c.status == 1 || preview) {
          EXPECT_EQ(board.snapshot(), before) << "the board's files as they were";
        } else {
          EXPECT_NE(TempDir::read(board.file("RATIOMON.LOG")).find("TOTAL # OF USERS"),
                    std::string::npos);
          EXPECT_NE(TempDir::read(board.file("USERS.DAT")), BoardBuilder::exampleBoard())
              << "the walk went through the user file";
        }
      }
    }
  }
}

// RATIOMON.CFG is read and closed before the user file is opened. Should the kernel forget it
// meanwhile, the user file named "ratiomon.cfg" comes back under another number, and with the
// path the system gives it then, of the name it was met by again; the program still knows it
// for RATIOMON.CFG, by the path its folder lists it under. The program is held right before it
// opens the user file (tests/preload), and the kernel made to forget RATIOMON.CFG, as it may
// when memory is wanted.
TEST(DistinctNamesTest, OnAFatVolumeAFileTheKernelForgotIsKnownByItsPath) {
  ASSERT_TRUE(testing::runningAsRoot()) << "registered only where the tests run as root";
  ASSERT_TRUE(testing::IoFaults::available())
      << "registered only for this build's own programs, which take the preloaded pause";
  for (const bool root : {false, true}) {
    FatBoard board(root);
    ASSERT_EQ(board.reason(), "") << "registered only where the kernel can mount vfat";
    for (const bool preview : {false, true}) {
      SCOPED_TRACE(std::string(preview ? "preview" : "run") +
                   (root ? ", as root" : ", as the board's user"));
      board.lay("ratiomon.cfg", false, "");
      const std::string before = board.snapshot();
      struct stat config {};
      ASSERT_EQ(::stat(board.file("RATIOMON.CFG").c_str(), &config), 0);

      PipedProgram::Start start;
      start.unprivileged = !root;
      testing::PausedProgram program(preview ? testing::previewBinary() : testing::ratiomonBinary(),
                                     {}, board.path(), "ratiomon.cfg", start);
      ASSERT_TRUE(program.paused()) << "it never came to open the user file";
      EXPECT_NE(board.forget("ratiomon.cfg"), config.st_ino) << "the kernel forgot RATIOMON.CFG";
      program.go();
      program.closeInput();
      const ProgramRun::Result result = program.wait();
      EXPECT_EQ(result.exitStatus, 1) << result.errors;
      const std::string cause =
          "\"RATIOMON.CFG\" and the user file \"ratiomon.cfg\" (line 1 of RATIOMON.CFG) are one "
          "file";
      EXPECT_NE(result.errors.find(cause), std::string::npos) << result.errors;
      EXPECT_EQ(board.snapshot(), before) << "the board's files as they were";
    }
  }
}

}  // namespace
}  // namespace ratiomon
