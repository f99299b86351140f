// One file under two names as the board's own user makes them, through the built programs: hard
// links, line 1 naming one of the program's own files, a name in another case. It needs no root,
// and runs against the Windows programs under wine too, where CreateHardLink's links and ln's
// are the same file index, and a name in another case is the same file.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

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

}  // namespace
}  // namespace ratiomon
