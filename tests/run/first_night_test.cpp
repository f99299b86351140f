// The mistakes of a new sysop's first night, through the built programs: each is named on
// standard error by the run itself, with a status a script sees, and leaves no file named from
// an editor's mark or a UTF-16 file. The rows apply as each system names files; under wine the
// Windows programs run the rows that apply there.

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

// Only the preview's UTF-16 row looks for this text here, with a newline added, so the message
// must stand at the end of its line.
const std::string kRunFailed = "ERROR READING 'RATIOMON.CFG' VALUES. CHECK FILE AND RUN AGAIN...";
// The count is matched with the arrow before it and the line end after it, so neither 120 nor 200
// users would pass for 20, nor 20 for 0.
const std::string kDemoUsers = "TOTAL # OF USERS ---------> 20 \r\n";
const std::string kNoUsers = "TOTAL # OF USERS ---------> 0 \r\n";

std::string config(const std::string& path) {
  return BoardBuilder::config(path, "UPLOAD TO RAISE YOUR ACCESS", "10", "10", "20", "50");
}

// The configuration as Notepad saves it as UTF-16: each byte with a byte 0.
std::string utf16(const std::string& mark, const std::string& text, bool bigEndian) {
  // The mark goes in as given and must agree with bigEndian: FF FE with false, FE FF with true.
  std::string bytes = mark;
  for (const char c : text) {
    // 'U' (0x55) becomes 00 55 in big-endian order and 55 00 otherwise, which is right for ASCII
    // text only. The braces matter: with parentheses, std::string('\0', c) would mean zero copies
    // of c.
    bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return bytes;
}

enum class Hosts { both, unixOnly, windowsOnly };

struct Mistake {
  const char* what;
  Hosts hosts;
  std::function<void(const TempDir&)> arrange;
  bool preview;
  // In these rows 0 is a clean run, 3 a warning that no users were or would be found, and 1 a run
  // that could not go ahead.
  int status;
  // An empty list is a check too: standard error must then be empty.
  std::vector<std::string> errorsHold;  // standard error holds each
  std::string logHolds;                 // empty: no log is written
  // Capitals sort before small letters, so "USERS.DAT" comes before "ratiomon.cfg".
  std::vector<std::string> filesAfter;  // the names in the folder afterwards, sorted
};

TEST(FirstNightTest, EachMistakeIsNamedByTheRunWithAStatus) {
  // The demo is copied first because it brings a RATIOMON.CFG of its own, which the row's text
  // must replace. The inner lambda holds cfg by value, since it is called long after demoWith has
  // returned.
  const auto demoWith = [](std::string cfg) {
    return [cfg](const TempDir& dir) {
      BoardBuilder::copyDemo(dir.path());
      TempDir::write(dir.file("RATIOMON.CFG"), cfg);
    };
  };
  // Lays no user file, so the names left afterwards also show whether the run created one.
  const auto only = [](std::string cfg) {
    return [cfg](const TempDir& dir) { TempDir::write(dir.file("RATIOMON.CFG"), cfg); };
  };
  // Has no newline at its end, so a row can let a cause follow. The mistyped name adds "\n" itself
  // and so demands that no further cause is given on that line.
  const std::string created = "did not exist, so this run created it empty and found no users";
  const std::string utf16Cause = "ratiomon: RATIOMON.CFG is UTF-16 text, which a run cannot read";
  const std::vector<std::string> demoFiles = {"RATIOMON.CFG", "RATIOMON.JNL", "RATIOMON.LOG",
                                              "USERS.DAT"};
  const Mistake mistakes[] = {
      {"a DOS path on Unix",
       Hosts::unixOnly,
       demoWith(config("C:\\BBS\\USERS.DAT")),
       false,
       3,
       {"ratiomon: warning: the user file \"C:\\BBS\\USERS.DAT\" (line 1 of RATIOMON.CFG) " +
            created,
        "it is written as a DOS path"},
       kNoUsers,
       {"C:\\BBS\\USERS.DAT", "RATIOMON.CFG", "RATIOMON.JNL", "RATIOMON.LOG", "USERS.DAT"}},
      {"a name that differs in case",
       Hosts::unixOnly,
       demoWith(config("users.dat")),
       false,
       3,
       {"ratiomon: warning: the user file \"users.dat\" (line 1 of RATIOMON.CFG) " + created,
        "its folder holds \"USERS.DAT\", a name that differs only in case"},
       kNoUsers,
       {"RATIOMON.CFG", "RATIOMON.JNL", "RATIOMON.LOG", "USERS.DAT", "users.dat"}},
      {"a mistyped name",
       Hosts::both,
       demoWith(config("USER.DAT")),
       false,
       3,
       {"ratiomon: warning: the user file \"USER.DAT\" (line 1 of RATIOMON.CFG) " + created + "\n"},
       kNoUsers,
       {"RATIOMON.CFG", "RATIOMON.JNL", "RATIOMON.LOG", "USER.DAT", "USERS.DAT"}},
      {"an empty user file",
       Hosts::both,
       [](const TempDir& dir) {
         TempDir::write(dir.file("RATIOMON.CFG"), config("USERS.DAT"));
         // The file exists with length 0, so the warning must say that it is empty and not that
         // the run created it.
         TempDir::write(dir.file("USERS.DAT"), "");
       },
       false,
       3,
       {"ratiomon: warning: the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) is empty, so "
        "this run found no users\n"},
       kNoUsers,
       demoFiles},
      {"Notepad's \"UTF-8 with BOM\": the real user file is walked",
       Hosts::both,
       demoWith("\xEF\xBB\xBF" + config("USERS.DAT")),
       false,
       0,
       {},
       kDemoUsers,
       demoFiles},
      {"Notepad's \"Unicode\" (UTF-16 LE)",
       Hosts::both,
       demoWith(utf16("\xFF\xFE", config("USERS.DAT"), false)),
       false,
       1,
       {utf16Cause, "the bytes FF FE",
        testing::programIsWindows() ? "Notepad choose File, Save As" : "iconv -f UTF-16 -t CP437"},
       "",
       {"RATIOMON.CFG", "USERS.DAT"}},
      {"UTF-16 BE, with no user file to create",
       Hosts::both,
       only(utf16("\xFE\xFF", config("USERS.DAT"), true)),
       false,
       1,
       {utf16Cause, "the bytes FE FF"},
       "",
       {"RATIOMON.CFG"}},
      {"a configuration whose name differs in case",
       Hosts::unixOnly,
       [](const TempDir& dir) {
         BoardBuilder::copyDemo(dir.path());
         // Where names ignore case the program would still find its configuration, so this row is
         // for Unix only.
         std::filesystem::rename(dir.file("RATIOMON.CFG"), dir.file("ratiomon.cfg"));
       },
       false,
       1,
       {"ratiomon: RATIOMON.CFG cannot be opened",
        "holds \"ratiomon.cfg\", a name that differs only in case"},
       "",
       {"USERS.DAT", "ratiomon.cfg"}},
      {"a drive that does not exist",
       Hosts::windowsOnly,
       demoWith(config("Q:\\BBS\\USERS.DAT")),
       false,
       1,
       {"ratiomon: the user file \"Q:\\BBS\\USERS.DAT\" (line 1 of RATIOMON.CFG) cannot be "
        "created",
        "the drive Q: does not exist on this system"},
       "",
       {"RATIOMON.CFG", "USERS.DAT"}},
      // The preview tells what the run would do, and creates nothing.
      {"the preview of a mistyped name",
       Hosts::both,
       demoWith(config("USER.DAT")),
       true,
       3,
       {"ratiomon-preview: warning: the user file \"USER.DAT\" (line 1 of RATIOMON.CFG) does not "
        "exist; a run would create it empty and find no users\n"},
       "",
       {"RATIOMON.CFG", "USERS.DAT"}},
      {"the preview of UTF-16",
       Hosts::both,
       demoWith(utf16("\xFF\xFE", config("USERS.DAT"), false)),
       true,
       1,
       {kRunFailed + "\n", "ratiomon-preview: RATIOMON.CFG is UTF-16 text"},
       "",
       {"RATIOMON.CFG", "USERS.DAT"}},
  };
  const bool windows = testing::programIsWindows();
  for (const Mistake& m : mistakes) {
    // The choice follows the system the programs are built for, not the one the test runs on, so
    // under wine the windowsOnly rows run and the unixOnly rows are skipped.
    if ((m.hosts == Hosts::unixOnly && windows) || (m.hosts == Hosts::windowsOnly && !windows)) {
      continue;
    }
    SCOPED_TRACE(m.what);
    // A new folder for each row, as filesAfter is compared with everything in it.
    TempDir dir;
    m.arrange(dir);
    // As the board's user, as a scheduled run is; wine keeps its prefix in the tests' own
    // user's home, so the Windows programs run as that user.
    if (!windows) {
      // Comes after arrange, so that the row's files are already in the folder when it is handed
      // over.
      testing::handToRunner(dir.path());
    }
    ProgramRun program{
        m.preview ? testing::previewBinary() : testing::ratiomonBinary(), {}, dir.path()};
    program.unprivileged = !windows;
    const ProgramRun::Result result = program.run();

    EXPECT_EQ(result.exitStatus, m.status);
    for (const std::string& text : m.errorsHold) {
      EXPECT_NE(result.errors.find(testing::programText(text)), std::string::npos)
          << text << "\nin:\n"
          << result.errors;
    }
    // With no texts to look for, the loop above checks nothing; this makes the byte order mark row
    // fail on any unexpected warning.
    if (m.errorsHold.empty()) {
      EXPECT_EQ(result.errors, "");
    }
    const std::vector<std::string> names = TempDir::names(dir.path());
    // Compares the whole list, so a file too many fails as well as a missing one; this is also
    // what shows that no log was written where logHolds is empty.
    EXPECT_EQ(names, m.filesAfter);
    for (const std::string& name : names) {
      for (const char c : name) {
        // The cast is needed where char is signed: the mark's byte 0xEF would be -17 there and
        // pass as less than 0x80.
        EXPECT_TRUE(c != '\0' && static_cast<unsigned char>(c) < 0x80)
            << "a name from a mark or UTF-16: " << ::testing::PrintToString(name);
      }
    }
    if (!m.logHolds.empty()) {
      const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
      EXPECT_NE(log.find(m.logHolds), std::string::npos) << log;
    }
  }
}

}  // namespace
}  // namespace ratiomon
