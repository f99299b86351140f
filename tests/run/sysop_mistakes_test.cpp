// The mistakes every new sysop makes, through the built programs, as a user without root's
// rights (the board's own user, as a scheduled job runs): ratiomon given arguments does
// nothing; the preview fails, or warns, for each mistake and names its file or line, without
// creating or changing anything; ratiomon off a terminal names the cause of a trap on standard
// error while its screen text and files stay exactly as they were; a small terminal is told
// what it missed.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/codecs/screen_text.h"
#include "support/board_builder.h"
#include "support/program_run.h"
#include "support/run_harness.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::ProgramRun;
using testing::TempDir;

// The preview prints this line on standard error as well, so a row for either program could match
// it; the rows add the newline where they need it.
const std::string kRunFailed = "ERROR READING 'RATIOMON.CFG' VALUES. CHECK FILE AND RUN AGAIN...";
// The whole text, with its line end. A row finds it as a part of standard error, so it has to
// match the program's wording letter for letter.
const std::string kRunUsage =
    "usage: ratiomon (no arguments; run it in the folder that holds RATIOMON.CFG; ratiomon --help "
    "tells more)\n";

// Picks the binary a row starts. It also decides whether the screen is compared with the in-memory
// run, which is done for ratiomon alone.
enum class Program { ratiomon, preview };

// What the folder may look like after the program.
enum class Folder {
  // Compared with a snapshot taken after the row's arranging and the change of owner, so neither
  // of those counts as a change.
  unchanged,  // byte for byte, modes and times included
  // Leaves the snapshot comparison out, and the comparison with the in-memory screen too; the exit
  // status and standard error are still checked.
  runDone,    // a run did its work: records and log written
};

// One row of the table below. Rows are filled by position, so the order of the fields matters, and
// a new field belongs at the end with a default, so that the shorter rows keep their meaning.
struct Mistake {
  const char* what;
  // Called on an empty folder while the test still owns it, so it may set modes that later shut
  // the program out.
  std::function<void(const TempDir&)> arrange;
  Program program;
  // In the rows below, 0 is a run or preview with nothing to report, 1 a failure, 2 refused
  // arguments, and 3 work done with a warning, such as a doubtful setting or a terminal too small.
  int status;
  // Standard error holds each of these; an empty list means it is empty.
  std::vector<std::string> errorsHold;
  // The default is the strict check, so a row whose run writes something has to say so.
  Folder folder = Folder::unchanged;
  // An empty list means no argument at all, while {""} passes one argument that is empty. Any
  // argument also makes the test demand an empty standard output.
  std::vector<std::string> arguments = {};
  // Zero means the program runs off a terminal, which is also a condition for the screen
  // comparison.
  int terminalColumns = 0;  // on a terminal of this size, with its rows below
  int terminalRows = 0;
};

// Every entry of the folder: type, mode, size, modification time, and the bytes of files small
// enough to hold in memory.
std::string snapshot(const std::string& folder) {
  // The text depends on the iteration order of the folder, which is not sorted. Two snapshots are
  // meant for comparison with each other only, not with a text written by hand.
  std::string text;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // lstat describes a link itself, not its target, so a log that links to a device is listed as
    // a link.
    struct stat status {};
    ::lstat(entry.path().c_str(), &status);
    // The nanoseconds show up a file that was rewritten with the very same bytes within the same
    // second.
    text += entry.path().filename().string() + " " + std::to_string(status.st_mode) + " " +
            std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
            std::to_string(status.st_mtim.tv_nsec) + "\n";
    // The limit is 1048576 bytes. The user file past 2 GiB is therefore compared by mode, size and
    // time alone. The test for a regular file also keeps the link to /dev/full from being read,
    // which would never reach an end.
    if (S_ISREG(status.st_mode) && status.st_size < (1 << 20)) {
      text += TempDir::read(entry.path().string()) + "\n";
    }
  }
  return text;
}

void demo(const TempDir& dir) {
  BoardBuilder::copyDemo(dir.path());
}

// The demo board under another configuration.
std::function<void(const TempDir&)> configured(std::string config) {
  // The text is captured by value because the returned function is called long after this one has
  // returned. The demo comes first, since its own RATIOMON.CFG has to be there to be overwritten,
  // not the other way round.
  return [config](const TempDir& dir) {
    demo(dir);
    TempDir::write(dir.file("RATIOMON.CFG"), config);
  };
}

// The levels are texts, not numbers, so that a row can pass what a sysop might type, such as
// "ten", "1,000", "1E400" or nothing. The second line of the configuration is the same for all
// these rows.
std::function<void(const TempDir&)> configuredWith(const char* path, const char* minDownloads,
                                                   const char* leechLevel, const char* restoreLevel,
                                                   const char* exemptLevel) {
  return configured(BoardBuilder::config(path, "UPLOAD TO RAISE YOUR ACCESS", minDownloads,
                                         leechLevel, restoreLevel, exemptLevel));
}

// The demo is copied before the row's own step, which can then change or replace its files, or
// close the folder to writing once the files are in it.
std::function<void(const TempDir&)> demoAnd(std::function<void(const TempDir&)> more) {
  return [more](const TempDir& dir) {
    demo(dir);
    more(dir);
  };
}

// A function of its own that returns void, as ASSERT_EQ requires. A failure leaves this function
// and marks the test as failed, but does not stop the caller.
void chmodOrFail(const std::string& path, mode_t mode) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

const std::string kUserFileCause = "the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG)";

TEST(SysopMistakesTest, EachMistakeIsCaughtAndNamed) {
  const auto demoLog = [](const TempDir& dir) {
    TempDir::write(dir.file("RATIOMON.LOG"), "the log of an earlier run\r\n");
  };
  // Shared by a ratiomon row and a preview row, so both meet the same log. The log is written
  // before its write bits go.
  const auto readOnlyLog = demoAnd([&](const TempDir& dir) {
    demoLog(dir);
    chmodOrFail(dir.file("RATIOMON.LOG"), 0444);
  });
  const Mistake mistakes[] = {
      // ratiomon takes no arguments but --help and --version: a -h must not be a run.
      {"ratiomon -h",
       demoAnd(demoLog),
       Program::ratiomon,
       2,
       {kRunUsage},
       Folder::unchanged,
       {"-h"}},
      {"ratiomon with an empty argument",
       demo,
       Program::ratiomon,
       2,
       {kRunUsage},
       Folder::unchanged,
       {""}},
      {"ratiomon with a file name",
       demo,
       Program::ratiomon,
       2,
       {kRunUsage},
       Folder::unchanged,
       {"RATIOMON.CFG", "-x"}},

      // Off a terminal, a trap's cause goes to standard error after the final screen.
      {"ratiomon with a read-only log",
       readOnlyLog,
       Program::ratiomon,
       1,
       {"ratiomon: RATIOMON.LOG cannot be created or replaced in the current folder: Permission "
        "denied\n"}},
      {"ratiomon with Unix line ends",
       configured("USERS.DAT\nNOTE\n10\n10\n20\n50\n"),
       Program::ratiomon,
       1,
       {"ratiomon: RATIOMON.CFG has Unix line ends: line 1 ", "unix2dos"}},
      {"ratiomon with a log on a full disk",
       demoAnd([](const TempDir& dir) {
         // Opening /dev/full works and writing to it fails with "No space left on device", so the
         // run gets past opening its log and fails only when it writes. That is why this row does
         // not expect an unchanged folder.
         std::filesystem::create_symlink("/dev/full", dir.file("RATIOMON.LOG"));
       }),
       Program::ratiomon,
       1,
       {"ratiomon: RATIOMON.LOG cannot be written: No space left on device\n"},
       Folder::runDone},
      {"ratiomon that succeeds says nothing more", demo, Program::ratiomon, 0, {}, Folder::runDone},
      {"ratiomon on a terminal too small for its screen",
       demo,
       Program::ratiomon,
       3,
       {"ratiomon: the status screen needs a terminal of at least 80x25; this one had 60x20"},
       Folder::runDone,
       {},
       60,
       20},
      {"ratiomon on a terminal of 80x25",
       demo,
       Program::ratiomon,
       0,
       {},
       Folder::runDone,
       {},
       80,
       25},

      // The preview: what a run would reject or fail on...
      {"no configuration",
       [](const TempDir&) {},
       Program::preview,
       1,
       {"ratiomon-preview: RATIOMON.CFG cannot be opened: No such file or directory"}},
      {"Unix line ends",
       configured("USERS.DAT\nNOTE\n10\n10\n20\n50\n"),
       Program::preview,
       1,
       {kRunFailed + "\n", "RATIOMON.CFG has Unix line ends: line 1 ", "unix2dos"}},
      {"five lines",
       configured("USERS.DAT\r\nNOTE\r\n10\r\n10\r\n20\r\n"),
       Program::preview,
       1,
       {"RATIOMON.CFG ends after line 5: it needs six lines"}},
      {"a number too large",
       configuredWith("USERS.DAT", "10", "10", "20", "1E400"),
       Program::preview,
       1,
       {"line 6 of RATIOMON.CFG (the exempt level), \"1E400\""}},
      {"a read-only log",
       readOnlyLog,
       Program::preview,
       1,
       {"RATIOMON.LOG cannot be created or replaced in the current folder: Permission denied"}},
      {"a folder the log cannot be created in",
       demoAnd([](const TempDir& dir) { chmodOrFail(dir.path(), 0555); }),
       Program::preview,
       1,
       {"RATIOMON.LOG cannot be created or replaced in the current folder: Permission denied"}},
      {"a folder in place of the log",
       demoAnd(
           [](const TempDir& dir) { std::filesystem::create_directory(dir.file("RATIOMON.LOG")); }),
       Program::preview,
       1,
       {"RATIOMON.LOG cannot be created or replaced", "Is a directory"}},
      {"a user file the board's user cannot write",
       demoAnd([](const TempDir& dir) { chmodOrFail(dir.file("USERS.DAT"), 0444); }),
       Program::preview,
       1,
       {kUserFileCause + " cannot be opened for reading and writing: Permission denied"}},
      {"a user file that would be created",
       [](const TempDir& dir) {
         // No demo is copied here, so the configuration names a user file that is not there.
         TempDir::write(dir.file("RATIOMON.CFG"),
                        BoardBuilder::config("USERS.DAT", "NOTE", "10", "10", "20", "50"));
       },
       Program::preview,
       3,
       {"ratiomon-preview: warning: the user file \"USERS.DAT\"",
        " does not exist; a run would create it empty"}},
      {"a path that cannot be created",
       configuredWith("BBS/USERS.DAT", "10", "10", "20", "50"),
       Program::preview,
       1,
       {"the user file \"BBS/USERS.DAT\" (line 1 of RATIOMON.CFG) cannot be created: No such "
        "file or directory"}},
      {"a DOS path",
       configuredWith("D:\\BBS\\USERS.DAT", "10", "10", "20", "50"),
       Program::preview,
       3,
       {"\"D:\\BBS\\USERS.DAT\"", "does not exist", "a DOS path"}},
      {"a path with a trailing blank",
       configuredWith("USERS.DAT ", "10", "10", "20", "50"),
       Program::preview,
       3,
       {"\"USERS.DAT \"", "does not exist", "ends in a blank"}},
      {"a leech level no record can hold",
       configuredWith("USERS.DAT", "10", "40000", "20", "50"),
       Program::preview,
       1,
       {"ratiomon-preview: the leech level 40000 (line 4 of RATIOMON.CFG) does not fit"}},
      {"a user file past 2 GiB",
       demoAnd([](const TempDir& dir) {
         // One record more than a run reaches: 1835458 * 1170 = 2147485860 bytes. Record 1835458
         // would start at 2147484690, past the largest signed 32-bit offset, 2147483647. The ull
         // suffix keeps the product from overflowing an int.
         std::filesystem::resize_file(dir.file("USERS.DAT"), (1835457ull + 1) * 1170);
       }),
       Program::preview,
       1,
       {kUserFileCause + " is larger than 2 GiB: a run reaches records up to number 1835457 only, "
                         "and stops at record 1835458\n"}},

      // ...and what a run takes but is most likely a mistake.
      {"ten downloads in words",
       configuredWith("USERS.DAT", "ten", "10", "20", "50"),
       Program::preview,
       3,
       {"ratiomon-preview: warning: line 3 of RATIOMON.CFG (the download threshold), \"ten\", "
        "holds no number: it reads as 0, so every user below the exempt level who never "
        "uploaded is a leech\n"}},
      {"an empty number line",
       configuredWith("USERS.DAT", "10", "", "20", "50"),
       Program::preview,
       3,
       {"warning: line 4 of RATIOMON.CFG (the leech level) is empty"}},
      {"a thousands separator",
       configuredWith("USERS.DAT", "1,000", "10", "20", "50"),
       Program::preview,
       3,
       {"warning: line 3 ", "\"1,000\", reads as 1", "is a leech once the download count reaches 1",
        "thousands separator"}},
      {"a restore level at the leech level",
       configuredWith("USERS.DAT", "10", "20", "20", "50"),
       Program::preview,
       3,
       {"warning: the restore level (20) is at or below the leech level (20)"}},
      {"an exempt level below the leech level",
       configuredWith("USERS.DAT", "10", "10", "20", "5"),
       Program::preview,
       3,
       {"warning: the exempt level (5) is at or below the leech level (10)"}},
      {"a restore level no record can hold, with nobody to restore",
       configuredWith("USERS.DAT", "-1", "10", "40000", "1"),
       Program::preview,
       3,
       {"warning: line 5 of RATIOMON.CFG (the restore level), 40000, does not fit"}},
      {"a user file with a tail",
       demoAnd([](const TempDir& dir) {
         // The demo's 20 records of 1170 bytes make 23400, and 13 more give the 23413 that the
         // warning must name.
         std::filesystem::resize_file(dir.file("USERS.DAT"), 20 * 1170 + 13);
       }),
       Program::preview,
       3,
       {"warning: " + kUserFileCause + " is 23413 bytes, not a whole"}},
      {"an empty user file under a DOS path",
       [](const TempDir& dir) {
         TempDir::write(dir.file("RATIOMON.CFG"),
                        BoardBuilder::config("C:\\USERS.DAT", "NOTE", "10", "10", "20", "50"));
         // A backslash is an ordinary character in a Linux file name, so this creates one file of
         // that name directly in the folder, and the preview finds it there.
         TempDir::write(dir.file("C:\\USERS.DAT"), "");
       },
       Program::preview,
       3,
       {"warning: the user file \"C:\\USERS.DAT\"", "is empty", "DOS path"}},
      {"the demo board", demo, Program::preview, 0, {}},
  };
  for (const Mistake& m : mistakes) {
    SCOPED_TRACE(m.what);
    TempDir dir;
    m.arrange(dir);
    // Comes after the arranging, which needs the test's own rights, and before the snapshot.
    testing::handToRunner(dir.path());
    const std::string before = snapshot(dir.path());

    // The same run in memory, for the screen text a run off a terminal leaves as it always has.
    testing::RunHarness model;
    // Permissions and links do not carry over to the model, only names and bytes. A file that a
    // row leaves out stays missing there too, and the huge user file is skipped rather than read
    // into memory.
    for (const char* name : {"RATIOMON.CFG", "USERS.DAT"}) {
      if (std::filesystem::is_regular_file(dir.file(name)) &&
          std::filesystem::file_size(dir.file(name)) < (1 << 20)) {
        model.files.put(name, TempDir::read(dir.file(name)));
      }
    }
    struct stat log {};
    // Carries a read-only log over to the model, whose files have no modes. With no log lstat
    // fails and nothing is forbidden; a link's own mode has write bits on Linux, so the /dev/full
    // row is not taken for a read-only one.
    if (::lstat(dir.file("RATIOMON.LOG").c_str(), &log) == 0 && (log.st_mode & 0222) == 0) {
      model.files.forbidWrites("RATIOMON.LOG");
    }

    ProgramRun program{
        m.program == Program::ratiomon ? testing::ratiomonBinary() : testing::previewBinary(),
        m.arguments, dir.path()};
    // Root is not held back by mode bits, so without this the rows with 0444 and 0555 would not
    // fail when the tests run as root.
    program.unprivileged = true;
    program.terminalColumns = m.terminalColumns;
    program.terminalRows = m.terminalRows;
    const ProgramRun::Result result = program.run();

    EXPECT_EQ(result.exitStatus, m.status);
    for (const std::string& text : m.errorsHold) {
      EXPECT_NE(result.errors.find(text), std::string::npos) << text << "\nin:\n" << result.errors;
    }
    if (m.errorsHold.empty()) {
      EXPECT_EQ(result.errors, "");
    } else {
      // A message must end its line, so that whatever is printed next starts on a new one.
      EXPECT_TRUE(result.errors.ends_with('\n')) << result.errors;
    }
    if (m.folder == Folder::unchanged) {
      EXPECT_EQ(snapshot(dir.path()), before) << "nothing created or changed";
    }
    // Holds for the ratiomon rows that fail before changing anything: the read-only log and the
    // Unix line ends. The model is run only for these.
    if (m.program == Program::ratiomon && m.arguments.empty() && m.terminalColumns == 0 &&
        m.folder == Folder::unchanged) {
      model.run();
      EXPECT_EQ(result.output, ScreenText::plain(model.display.last, "\n"))
          << "the screen text is a run's";
    }
    // Refused arguments must stop the program before it draws anything.
    if (!m.arguments.empty()) {
      EXPECT_EQ(result.output, "") << "no screen";
    }
  }
}

}  // namespace
}  // namespace ratiomon
