// The mistakes of a new sysop's first night, through the built programs: each is named on
// standard error by the run itself, with a status a script sees, and leaves no file named from
// an editor's mark or a UTF-16 file. The rows apply as each system names files; under wine the
// Windows programs run the rows that apply there.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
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

const std::string kRunFailed = "ERROR READING 'RATIOMON.CFG' VALUES. CHECK FILE AND RUN AGAIN...";
const std::string kDemoUsers = "TOTAL # OF USERS ---------> 20 \r\n";
const std::string kNoUsers = "TOTAL # OF USERS ---------> 0 \r\n";

std::string config(const std::string& path) {
  return BoardBuilder::config(path, "UPLOAD TO RAISE YOUR ACCESS", "10", "10", "20", "50");
}

// The configuration as Notepad saves it as UTF-16: each byte with a byte 0.
std::string utf16(const std::string& mark, const std::string& text, bool bigEndian) {
  std::string bytes = mark;
  for (const char c : text) {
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
  int status;
  std::vector<std::string> errorsHold;  // standard error holds each
  std::string logHolds;                 // empty: no log is written
  std::vector<std::string> filesAfter;  // the names in the folder afterwards, sorted
};

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FirstNightTest, EachMistakeIsNamedByTheRunWithAStatus) {
  const auto demoWith = [](std::string cfg) {
    return [cfg](const TempDir& dir) {
      BoardBuilder::copyDemo(dir.path());
      TempDir::write(dir.file("RATIOMON.CFG"), cfg);
    };
  };
  const auto only = [](std::string cfg) {
    return [cfg](const TempDir& dir) { TempDir::write(dir.file("RATIOMON.CFG"), cfg); };
  };
  const std::string created = "did not exist, so this run created it empty and found no users";
  const std::string utf16Cause = "ratiomon: RATIOMON.CFG is UTF-16 text, which a run cannot read";
  const std::vector<std::string> demoFiles = {"RATIOMON.CFG", "RATIOMON.LOG", "USERS.DAT"};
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
       {"C:\\BBS\\USERS.DAT", "RATIOMON.CFG", "RATIOMON.LOG", "USERS.DAT"}},
      {"a name that differs in case",
       Hosts::unixOnly,
       demoWith(config("users.dat")),
       false,
       3,
       {"ratiomon: warning: the user file \"users.dat\" (line 1 of RATIOMON.CFG) " + created,
        "its folder holds \"USERS.DAT\", a name that differs only in case"},
       kNoUsers,
       {"RATIOMON.CFG", "RATIOMON.LOG", "USERS.DAT", "users.dat"}},
      {"a mistyped name",
       Hosts::both,
       demoWith(config("USER.DAT")),
       false,
       3,
       {"ratiomon: warning: the user file \"USER.DAT\" (line 1 of RATIOMON.CFG) " + created + "\n"},
       kNoUsers,
       {"RATIOMON.CFG", "RATIOMON.LOG", "USER.DAT", "USERS.DAT"}},
      {"an empty user file",
       Hosts::both,
       [](const TempDir& dir) {
         TempDir::write(dir.file("RATIOMON.CFG"), config("USERS.DAT"));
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
    if ((m.hosts == Hosts::unixOnly && windows) || (m.hosts == Hosts::windowsOnly && !windows)) {
      continue;
    }
    SCOPED_TRACE(m.what);
    TempDir dir;
    m.arrange(dir);
    // As the board's user, as a scheduled run is; wine keeps its prefix in the tests' own
    // user's home, so the Windows programs run as that user.
    if (!windows) {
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
    if (m.errorsHold.empty()) {
      EXPECT_EQ(result.errors, "");
    }
    const std::vector<std::string> names = namesIn(dir.path());
    EXPECT_EQ(names, m.filesAfter);
    for (const std::string& name : names) {
      for (const char c : name) {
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

// A user number that /etc/passwd gives no name, for a board's folder that belongs to nobody
// known by name.
unsigned namelessUser() {
  unsigned uid = 4242;
  while (::getpwuid(uid) != nullptr) {
    ++uid;
  }
  return uid;
}

// Root may replace any file, so a run by root goes well, and leaves the board's user a log (and
// a user file) it cannot replace. The cases need root; CI runs the tests as root.
TEST(FirstNightRootTest, ARootRunOnAnotherUsersBoardIsWarnedAndItsLogNamedByOwner) {
  if (!testing::runningAsRoot()) {
    GTEST_SKIP() << "these cases run the programs as root on files of another user: run the "
                    "tests as root";
  }
  // What of the board is another user's: the folder and all in it, the user file alone in a
  // folder of root's, or the folder only, given to a user without a name.
  enum class Given { folder, userFileOnly, folderToNameless };
  const std::string nameless = std::to_string(namelessUser());
  struct Case {
    const char* what;
    bool preview;
    bool asRoot;
    bool rootsLog;   // RATIOMON.LOG left by an earlier run of root's
    bool boardsLog;  // RATIOMON.LOG left by an earlier run of the board's user
    int status;
    std::vector<std::string> errorsHold;
    std::vector<std::string> errorsLack = {};
    Given given = Given::folder;
  };
  const Case cases[] = {
      {"a run by root in the board's folder",
       false,
       true,
       false,
       false,
       3,
       {"ratiomon: warning: this run was root's, in the current folder, which belongs to the user "
        "\"nobody\": RATIOMON.LOG is now root's, and \"nobody\" cannot replace it",
        "sudo -u nobody ratiomon"}},
      {"a preview by root in the board's folder",
       true,
       true,
       false,
       false,
       3,
       {"ratiomon-preview: warning: this preview is root's, in the current folder, which belongs "
        "to the user \"nobody\": a run as root leaves RATIOMON.LOG"}},
      {"the board's user after root's run",
       false,
       false,
       true,
       false,
       1,
       {"ratiomon: RATIOMON.LOG cannot be replaced in the current folder: Permission denied; it "
        "belongs to the user \"root\""}},
      // Root writes over the board's user's log, which stays theirs.
      {"a run by root after the board's user's runs",
       false,
       true,
       false,
       true,
       3,
       {"ratiomon: warning: this run was root's, in the current folder, which belongs to the user "
        "\"nobody\": the files there keep their owner when root writes them"},
       {"now root's"}},
      // The owner of the user file counts where the folder is root's own.
      {"a run by root on the board's user's user file, in root's folder",
       false,
       true,
       false,
       false,
       3,
       {"ratiomon: warning: this run was root's, on the user file \"USERS.DAT\" (line 1 of "
        "RATIOMON.CFG), which belongs to the user \"nobody\"",
        "sudo -u nobody ratiomon"},
       {},
       Given::userFileOnly},
      // sudo takes a user without a name as '#' and the number, which a shell must not take for
      // a comment; systemd the bare number.
      {"a run by root in the folder of a user without a name",
       false,
       true,
       false,
       false,
       3,
       {"ratiomon: warning: this run was root's, in the current folder, which belongs to the user "
        "\"#" +
            nameless + "\"",
        "sudo -u '#" + nameless + "' ratiomon (and User=" + nameless + " in a systemd unit)"},
       {},
       Given::folderToNameless},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    BoardBuilder::copyDemo(dir.path());
    if (c.given == Given::userFileOnly) {
      ASSERT_EQ(::chown(dir.file("USERS.DAT").c_str(), testing::kNobody, testing::kNobody), 0);
    } else if (c.given == Given::folderToNameless) {
      const auto uid = static_cast<uid_t>(std::stoul(nameless));
      ASSERT_EQ(::chown(dir.path().c_str(), uid, uid), 0);
    } else if (!c.rootsLog) {
      if (c.boardsLog) {
        TempDir::write(dir.file("RATIOMON.LOG"), "the board's user's log\r\n");
      }
      testing::handToRunner(dir.path());
    } else {
      TempDir::write(dir.file("RATIOMON.LOG"), "root's log\r\n");
      const std::string log = dir.file("RATIOMON.LOG");
      testing::handToRunner(dir.path());
      ASSERT_EQ(::chown(log.c_str(), 0, 0), 0);
      ASSERT_EQ(::chmod(log.c_str(), 0644), 0);
    }
    ProgramRun program{
        c.preview ? testing::previewBinary() : testing::ratiomonBinary(), {}, dir.path()};
    program.unprivileged = !c.asRoot;
    const ProgramRun::Result result = program.run();
    EXPECT_EQ(result.exitStatus, c.status);
    for (const std::string& text : c.errorsHold) {
      EXPECT_NE(result.errors.find(text), std::string::npos) << text << "\nin:\n" << result.errors;
    }
    for (const std::string& text : c.errorsLack) {
      EXPECT_EQ(result.errors.find(text), std::string::npos) << text << "\nin:\n" << result.errors;
    }
    struct stat log {};
    if (c.preview) {
      EXPECT_NE(::stat(dir.file("RATIOMON.LOG").c_str(), &log), 0) << "a preview writes no log";
      continue;
    }
    ASSERT_EQ(::stat(dir.file("RATIOMON.LOG").c_str(), &log), 0);
    EXPECT_EQ(log.st_uid, (c.asRoot && !c.boardsLog) || c.rootsLog ? 0u : testing::kNobody);
  }
}

}  // namespace
}  // namespace ratiomon
