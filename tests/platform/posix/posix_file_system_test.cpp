#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/contracts/stop_flag.h"
#include "runtime/failure.h"
#include "support/board_builder.h"
#include "support/file_system_contract.h"
#include "support/io_faults.h"
#include "support/mounted_image.h"
#include "support/piped_program.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace ratiomon {
namespace {

// Never raised here.
const StopFlag stop;

using testing::TempDir;

// How an operation ended: "ok", or the failure's text and the system's reason.
std::string outcomeOf(const std::function<void()>& operation) {
  try {
    operation();
    return "ok";
  } catch (const Failure& failure) {
    return std::string(failure.text()) + ": " + std::string(failure.reason());
  }
}

// Every entry of a folder with its type, mode and bytes, to see that nothing changed.
std::string snapshot(const std::string& folder) {
  std::string text;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat status {};
    ::lstat(entry.path().c_str(), &status);
    text += entry.path().string() + " " + std::to_string(status.st_mode) + " " +
            std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_nsec) + "\n";
    if (entry.is_regular_file() && (status.st_mode & S_IRUSR) != 0) {
      text += TempDir::read(entry.path().string()) + "\n";
    }
  }
  return text;
}

// The checks both systems' file systems pass alike, over this system's.
const testing::FileSystemContract contract([](const StopFlag& watched) {
  return std::make_unique<PosixFileSystem>(watched);
});

TEST(PosixFileSystemTest, AReadOnlyOpenNeverCreatesAndNeverWrites) {
  contract.readOnlyOpenNeverCreatesAndNeverWrites();
}

TEST(PosixFileSystemTest, TheLogIsCreatedOrEmptiedAndComplete) {
  contract.logIsCreatedOrEmptiedAndComplete();
}

TEST(PosixFileSystemTest, ALineWrittenNowIsInTheFileBeforeTheClose) {
  contract.lineWrittenNowIsInTheFileBeforeTheClose();
}

TEST(PosixFileSystemTest, AStopEndsTheReadingOfAFileBeforeItsNextRead) {
  contract.stopEndsTheReadingOfAFileBeforeItsNextRead();
}

TEST(PosixFileSystemTest, ANewFileNeverGoesOverAFile) {
  contract.aNewFileNeverGoesOverAFile();
}

TEST(PosixFileSystemTest, ALineIsAddedBehindTheLast) {
  contract.aLineIsAddedBehindTheLast();
}

TEST(PosixFileSystemTest, OneFileTellsTheUserFileFromTheFixedFiles) {
  contract.oneFileTellsTheUserFileFromTheFixedFiles(false);
}

TEST(PosixFileSystemTest, AnOutputOnADescriptorLeavesItOpen) {
  TempDir dir;
  const int fd = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  {
    auto output = outputOnDescriptor(fd, stop);
    output->write("first ");
    EXPECT_EQ(TempDir::read(dir.file("out")), "") << "buffered until close";
    output->close();
  }
  EXPECT_EQ(::write(fd, "second", 6), 6) << "the descriptor is still open";
  ::close(fd);
  EXPECT_EQ(TempDir::read(dir.file("out")), "first second");
}

// The checks a preview makes answer what the opens of a run then meet, failure and system
// reason alike, as a user without root's rights; and they change nothing, not even a file's
// time.
TEST(PosixFileSystemTest, TheChecksForeseeWhatTheOpensMeetAndChangeNothing) {
  enum class Open { createOutput, openShared };
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> arrange;
    std::string path;  // from the folder, unless it starts at the root
    Open open;
    std::string checked;
    std::string opened = "";  // when the open meets something else than the check foresaw
  };
  const auto file = [](const char* name, mode_t mode) {
    return [=](const TempDir& dir) {
      TempDir::write(dir.file(name), "bytes");
      ASSERT_EQ(::chmod(dir.file(name).c_str(), mode), 0);
    };
  };
  const auto folder = [](const char* name, mode_t mode) {
    return [=](const TempDir& dir) { ASSERT_EQ(::mkdir(dir.file(name).c_str(), mode), 0); };
  };
  const auto nothing = [](const TempDir&) {};
  const Case cases[] = {
      {"an existing file", file("F", 0644), "F", Open::createOutput, "ok"},
      {"an existing file, shared", file("F", 0644), "F", Open::openShared, "ok"},
      {"a missing file", nothing, "F", Open::createOutput, "ok"},
      {"a missing file, shared", nothing, "F", Open::openShared, "ok"},
      {"a read-only file", file("F", 0444), "F", Open::createOutput,
       "Permission denied: Permission denied"},
      {"a read-only file, shared", file("F", 0444), "F", Open::openShared,
       "Permission denied: Permission denied"},
      {"a write-only file, shared, which is also read", file("F", 0200), "F", Open::openShared,
       "Permission denied: Permission denied"},
      {"a write-only file for output", file("F", 0200), "F", Open::createOutput, "ok"},
      {"a missing file in a read-only folder", folder("D", 0555), "D/F", Open::createOutput,
       "Permission denied: Permission denied"},
      // A missing folder is told apart from a missing file, which an open would create.
      {"a missing file in a missing folder", nothing, "D/F", Open::openShared,
       "Path not found: No such file or directory"},
      // A missing file at the root is in a folder that is there: an open would meet only the
      // root's rights, which a user without root's rights lacks.
      {"a missing file at the root", nothing, "/RATIOMON-MISSING-AT-ROOT.DAT", Open::openShared,
       "Permission denied: Permission denied"},
      {"a folder in place of the file", folder("F", 0755), "F", Open::createOutput,
       "Path/File access error: Is a directory"},
      {"a file in place of a folder", file("D", 0644), "D/F", Open::openShared,
       "Path not found: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.arrange(dir);
    testing::handToRunner(dir.path());
    const std::string path = c.path.starts_with('/') ? c.path : dir.file(c.path);
    const std::string seen = testing::asRunner([&] {
      PosixFileSystem files{stop};
      const std::string before = snapshot(dir.path());
      const std::string checked = outcomeOf([&] {
        c.open == Open::createOutput ? files.checkCreateOutput(path) : files.checkOpenShared(path);
      });
      const bool unchanged = snapshot(dir.path()) == before;
      const std::string opened = outcomeOf([&] {
        if (c.open == Open::createOutput) {
          files.createOutput(path)->close();
        } else {
          files.openShared(path)->close();
        }
      });
      return checked + "|" + opened + "|" + (unchanged ? "unchanged" : "changed");
    });
    EXPECT_EQ(seen, c.checked + "|" + (c.opened.empty() ? c.checked : c.opened) + "|unchanged");
  }
}

TEST(PosixFileSystemTest, AFullDeviceIsADiskFullFailureAndKeepsTheBytes) {
  PosixFileSystem files{stop};
  auto log = files.createOutput("/dev/full");
  log->write("bytes");
  try {
    log->close();
    ADD_FAILURE() << "the close succeeded";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::diskFull);
  }
  EXPECT_THROW(log->close(), Failure) << "still open, the bytes still waiting";
}

// Whatever lies where a file should be, no open waits. A FIFO with nobody at the other end is
// a configuration that ends at once and a log that cannot be written; a user file that cannot
// be read by position is refused as an unreadable one; /dev/null still takes a discarded log.
TEST(PosixFileSystemTest, NoOpenWaitsForWhatLiesThere) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
  PosixFileSystem files{stop};
  const auto readsAsEmpty = [&](const std::string& path) {
    return files.openInput(path)->readByte() == -1;
  };
  const auto takesALog = [&](const std::string& path) {
    auto log = files.createOutput(path);
    log->write("a log\r\n");
    log->close();
    return true;
  };
  const auto readsByPosition = [&](const std::string& path) {
    std::array<std::uint8_t, 4> buffer{};
    return files.openShared(path)->readAt(0, buffer) == 0;
  };
  const auto previewReadsByPosition = [&](const std::string& path) {
    std::array<std::uint8_t, 4> buffer{};
    return files.openReadOnly(path)->readAt(0, buffer) == 0;
  };
  const struct {
    const char* what;
    std::function<bool(const std::string&)> open;
    std::string path;
    bool opens;
  } cases[] = {
      {"a configuration FIFO without a writer", readsAsEmpty, dir.file("fifo"), true},
      {"a log FIFO without a reader", takesALog, dir.file("fifo"), false},
      {"a log on /dev/null", takesALog, "/dev/null", true},
      {"a user file FIFO", readsByPosition, dir.file("fifo"), false},
      {"a user file FIFO, read-only", previewReadsByPosition, dir.file("fifo"), false},
      {"a user file folder, read-only", previewReadsByPosition, dir.file("folder"), false},
      // A device holds no records, also one that reads by position.
      {"a user file on /dev/null", readsByPosition, "/dev/null", false},
      {"a user file on /dev/zero", readsByPosition, "/dev/zero", false},
  };
  for (const auto& c : cases) {
    // In a child with an alarm set, so that an open that does wait fails the case instead of
    // holding up the suite.
    EXPECT_EXIT(
        {
          ::alarm(10);
          bool expected = false;
          try {
            expected = c.open(c.path) == c.opens;
          } catch (const Failure&) {
            expected = !c.opens;
          }
          ::_exit(expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.what;
  }
}

// The preview shows a failure's reason to the sysop; for a user file that is a FIFO, the
// system's "Illegal seek" would not say what is wrong with it.
TEST(PosixFileSystemTest, AUserFileThatIsAPipeSaysSo) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("USERS.DAT").c_str(), 0600), 0);
  PosixFileSystem files{stop};
  try {
    files.openReadOnly(dir.file("USERS.DAT"));
    ADD_FAILURE() << "a FIFO was opened as the user file";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.reason(), "it is a pipe or a device, which cannot be read record by record");
  }
}

// The log's lock, held by another process: lock() and the preview's question both name it,
// and the log is neither read nor changed by the refused open; once that process is gone the
// lock is to be had. A reader of the log is never kept out.
TEST(PosixFileSystemTest, TheLogsLockKeepsASecondProcessOutAndNamesIt) {
  TempDir dir;
  const std::string path = dir.file("RATIOMON.LOG");
  TempDir::write(path, "KILLED\r\n");
  int locked[2];
  int release[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    StopFlag own;
    PosixFileSystem files{own};
    auto log = files.openLog(path);
    const char byte = log->lock() ? 'L' : 'N';
    static_cast<void>(::write(locked[1], &byte, 1));
    char go;
    static_cast<void>(::read(release[0], &go, 1));
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(locked[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'L');

  PosixFileSystem files{stop};
  const std::string named = "another run holds its lock (process " + std::to_string(holder) + ")";
  auto second = files.openLog(path);
  EXPECT_TRUE(second->regular());
  const std::string refused = outcomeOf([&] { second->lock(); });
  EXPECT_NE(refused.find(named), std::string::npos) << refused;
  EXPECT_NE(outcomeOf([&] { files.inspectLog(path)->lock(); }).find(named), std::string::npos);
  second.reset();
  EXPECT_EQ(TempDir::read(path), "KILLED\r\n");
  auto reader = files.openInput(path);
  EXPECT_EQ(reader->readByte(), 'K');

  static_cast<void>(::write(release[1], "g", 1));
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  for (int fd : {locked[0], locked[1], release[0], release[1]}) {
    ::close(fd);
  }
  EXPECT_EQ(outcomeOf([&] { files.inspectLog(path)->lock(); }), "ok");
  auto log = files.openLog(path);
  EXPECT_TRUE(log->lock());
  std::array<unsigned char, 64> bytes{};
  EXPECT_EQ(log->readAt(0, bytes), 8u);
  auto output = log->empty();
  EXPECT_EQ(TempDir::read(path), "");
  output->write("HEAD\r\n");
  output->close();
  EXPECT_EQ(TempDir::read(path), "HEAD\r\n");
}

// The links this user may plant in its own folder are followed, to a file, a device or a FIFO;
// what they cannot lead to, and a folder part of a fixed name that is a link, are refused, and
// nothing is created through a link. Every fixed name and the user file are opened so.
TEST(PosixFileSystemTest, ALinkOfTheRunnersOwnIsFollowedOnlyWhereItMayLead) {
  TempDir dir;
  TempDir::write(dir.file("TARGET"), "bytes");
  std::filesystem::create_directory(dir.file("FOLDER"));
  const auto linked = [&](const std::string& target, const std::string& name) {
    std::filesystem::create_symlink(target, dir.file(name));
    return dir.file(name);
  };
  PosixFileSystem files{stop};
  EXPECT_EQ(files.openInput(linked("TARGET", "TO-FILE"))->readByte(), 'b');
  EXPECT_FALSE(files.openLog(linked("/dev/null", "TO-NULL"))->regular());
  const struct {
    const char* what;
    std::function<void()> open;
    std::string outcome;
  } cases[] = {
      {"a link to a folder", [&] { files.openInput(linked("FOLDER", "TO-FOLDER")); },
       "Permission denied: it is a symbolic link to a folder"},
      {"a link to nothing, as the log",
       [&] { files.openLog(linked(dir.file("NEW"), "TO-NOTHING")); },
       "File not found: it is a symbolic link to a file that does not exist"},
      {"a link to nothing, as the user file",
       [&] { files.openShared(linked(dir.file("NEW2"), "USERS-TO-NOTHING")); },
       "File not found: it is a symbolic link to a file that does not exist"},
      {"a link to a folder, checked",
       [&] { files.checkCreateOutput(linked("FOLDER", "TO-FOLDER-2")); },
       "Permission denied: it is a symbolic link to a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(outcomeOf(c.open), c.outcome);
  }
  EXPECT_FALSE(TempDir::exists(dir.file("NEW")));
  EXPECT_FALSE(TempDir::exists(dir.file("NEW2")));

  // A relative fixed name is taken from the start folder, never through a folder that is a
  // link.
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.path());
  std::filesystem::create_directory_symlink("FOLDER", dir.file("LINKED-FOLDER"));
  TempDir::write(dir.file("FOLDER/LOG"), "");
  {
    PosixFileSystem here{stop};
    EXPECT_EQ(outcomeOf([&] { here.openLog("LINKED-FOLDER/LOG"); }),
              "Permission denied: the folder \"LINKED-FOLDER\" on its way is a symbolic link, "
              "which is never followed there");
    EXPECT_EQ(outcomeOf([&] { here.openLog("FOLDER/LOG"); }), "ok");
  }
  std::filesystem::current_path(cwd);
}

// A link of another user's is not followed, wherever it leads.
TEST(PosixFileSystemTest, ALinkOfAnotherUsersIsNeverFollowed) {
  TempDir dir;
  TempDir::write(dir.file("TARGET"), "bytes");
  std::filesystem::create_symlink("TARGET", dir.file("LINK"));
  testing::handToRunner(dir.path());
  // Root's is another user's to the runner; without root the runner is the only user here.
  if (testing::runningAsRoot()) {
    ASSERT_EQ(::lchown(dir.file("LINK").c_str(), 0, 0), 0);
  }
  const std::string seen = testing::asRunner([&] {
    PosixFileSystem files{stop};
    return outcomeOf([&] { files.openInput(dir.file("LINK")); }) + "|" +
           outcomeOf([&] { files.openShared(dir.file("LINK")); }) + "|" +
           outcomeOf([&] { files.checkCreateOutput(dir.file("LINK")); });
  });
  const std::string refused =
      "Permission denied: it is a symbolic link that belongs to the user \"root\", who may have "
      "planted it, so it is not followed";
  EXPECT_EQ(seen, testing::runningAsRoot() ? refused + "|" + refused + "|" + refused : "ok|ok|ok");
  EXPECT_EQ(TempDir::read(dir.file("TARGET")), "bytes");
}

// The lock goes with any descriptor of the file that the process closes, so a second name of
// the locked log, opened and dropped, must leave it held: another process still finds it.
TEST(PosixFileSystemTest, ASecondNameOfTheLockedLogDroppedKeepsTheLock) {
  TempDir dir;
  const std::string path = dir.file("RATIOMON.LOG");
  TempDir::write(path, "LOG\r\n");
  ASSERT_EQ(::link(path.c_str(), dir.file("RATIOUNF.LOG").c_str()), 0);
  PosixFileSystem files{stop};
  auto log = files.openLog(path);
  ASSERT_TRUE(log->lock());
  files.openLog(dir.file("RATIOUNF.LOG")).reset();
  files.openInput(dir.file("RATIOUNF.LOG")).reset();
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ::_exit(fd >= 0 && ::fcntl(fd, F_SETLK, &lock) != 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the lock was let go of";
  log->empty()->close();
}

// Only a regular file is locked, read and emptied in place: /dev/null and a FIFO with a reader
// are written as ever, and a FIFO without one still fails as it did.
TEST(PosixFileSystemTest, ALogThatIsNoRegularFileIsWrittenAsEver) {
  TempDir dir;
  PosixFileSystem files{stop};
  auto null = files.openLog("/dev/null");
  EXPECT_FALSE(null->regular());
  files.inspectLog("/dev/null")->lock();
  null->empty()->close();

  const std::string fifo = dir.file("RATIOMON.LOG");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_NE(outcomeOf([&] { files.openLog(fifo); }), "ok") << "nobody reads the FIFO";
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  auto log = files.openLog(fifo);
  EXPECT_FALSE(log->regular());
  auto output = log->empty();
  output->write("HEAD\r\n");
  output->close();
  char bytes[16] = {};
  EXPECT_EQ(::read(reader, bytes, sizeof bytes), 6);
  EXPECT_EQ(std::string(bytes, 6), "HEAD\r\n");
  ::close(reader);
}

// Appending keeps every earlier byte of the file: the kept logs of two nights stand one after
// the other.
TEST(PosixFileSystemTest, AppendingAddsToTheEnd) {
  TempDir dir;
  const std::string path = dir.file("RATIOUNF.LOG");
  PosixFileSystem files{stop};
  for (const char* night : {"FIRST\r\n", "SECOND\r\n"}) {
    auto kept = files.openLog(path)->append();
    kept->write(night);
    kept->close();
  }
  EXPECT_EQ(TempDir::read(path), "FIRST\r\nSECOND\r\n");
}

// What the nightly makes in logs/ is taken from the start folder by the rules of fixed names: a
// new file never goes over a name that is there, a link included; a folder part that is a link
// is never gone through, to make, rename or remove; a link is removed, never what it leads to.
TEST(PosixFileSystemTest, TheNightsChangesInAFolderGoThroughNoLinkAndWriteNothingOver) {
  TempDir dir;
  TempDir::write(dir.file("TARGET"), "target");
  std::filesystem::create_directory(dir.file("FOLDER"));
  TempDir::write(dir.file("FOLDER/B"), "b");
  std::filesystem::create_symlink("TARGET", dir.file("LINK"));
  std::filesystem::create_directory_symlink("FOLDER", dir.file("LINKED-FOLDER"));
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.path());
  {
    PosixFileSystem here{stop};
    const auto written = [&](const std::string& name, const std::string& bytes) {
      std::unique_ptr<OutputFile> file = here.createNew(name);
      if (!file) {
        return false;
      }
      file->write(bytes);
      file->close();
      return true;
    };
    const std::string throughLink =
        "Permission denied: the folder \"LINKED-FOLDER\" on its way is a symbolic link, which is "
        "never followed there";
    const struct {
      const char* what;
      std::function<void()> change;
      std::string outcome;
    } cases[] = {
        {"a new folder", [&] { here.makeFolder("logs"); }, "ok"},
        {"the folder again", [&] { here.makeFolder("logs"); }, "ok"},
        {"a file in a folder's place", [&] { here.makeFolder("TARGET"); },
         "Path not found: Not a directory"},
        {"a link in a folder's place", [&] { here.makeFolder("LINKED-FOLDER"); },
         "Path not found: Not a directory"},
        {"a new file", [&] { EXPECT_TRUE(written("logs/A", "one")); }, "ok"},
        {"a file over a file", [&] { EXPECT_FALSE(written("logs/A", "two")); }, "ok"},
        {"a file over a link", [&] { EXPECT_FALSE(written("LINK", "two")); }, "ok"},
        {"a file through a link", [&] { written("LINKED-FOLDER/C", "two"); }, throughLink},
        {"a file into a folder that is not there", [&] { written("MISSING/C", "two"); },
         "File not found: No such file or directory"},
        {"a file put in another's place", [&] { here.replace("logs/A", "logs/D"); }, "ok"},
        {"a rename through a link", [&] { here.replace("LINKED-FOLDER/B", "logs/E"); },
         throughLink},
        {"a rename into a link", [&] { here.replace("logs/D", "LINKED-FOLDER/D"); }, throughLink},
        {"a removal through a link", [&] { here.remove("LINKED-FOLDER/B"); }, throughLink},
        {"a link removed", [&] { here.remove("LINK"); }, "ok"},
        {"a name that is not there", [&] { here.remove("logs/A"); }, "ok"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(outcomeOf(c.change), c.outcome);
    }
  }
  std::filesystem::current_path(cwd);
  EXPECT_EQ(TempDir::read(dir.file("logs/D")), "one");
  EXPECT_FALSE(TempDir::exists(dir.file("logs/A")));
  EXPECT_FALSE(TempDir::exists(dir.file("LINK")));
  EXPECT_EQ(TempDir::read(dir.file("TARGET")), "target");
  EXPECT_EQ(TempDir::names(dir.file("FOLDER")), std::vector<std::string>{"B"});
  EXPECT_EQ(TempDir::read(dir.file("FOLDER/B")), "b");
}

// A whole run of the built program in a fresh folder over the example board, under `faults`.
struct BoardRun {
  testing::ProgramRun::Result result;
  std::string users;
  std::string log;
  std::string before;
};

BoardRun runOverExampleBoard(const testing::IoFaults::Plan* faults) {
  TempDir dir;
  TempDir::write(dir.file("RATIOMON.CFG"),
                 "USERS.DAT\r\nUPLOAD TO RAISE YOUR ACCESS\r\n10\r\n10\r\n20\r\n50\r\n");
  const std::string before = testing::BoardBuilder::exampleBoard();
  TempDir::write(dir.file("USERS.DAT"), before);
  std::optional<testing::IoFaults> preloaded;
  if (faults != nullptr) {
    preloaded.emplace(*faults);
  }
  const testing::ProgramRun program{testing::builtRatiomon(), {}, dir.path()};
  BoardRun run{program.run(), "", "", before};
  preloaded.reset();
  run.users = TempDir::read(dir.file("USERS.DAT"));
  run.log =
      TempDir::exists(dir.file("RATIOMON.LOG")) ? TempDir::read(dir.file("RATIOMON.LOG")) : "";
  return run;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Each file a run creates (a missing user file, the log, the journal) has its name made durable
// with a sync of the folder before anything is synced into it; a run that creates nothing syncs
// no folder.
TEST(PosixFileSystemTest, TheFolderIsSyncedAfterEachFileARunCreates) {
  if (!testing::IoFaults::available()) {
    GTEST_SKIP() << "the faults are preloaded into this build's own Linux programs only";
  }
  TempDir dir;
  TempDir::write(dir.file("RATIOMON.CFG"),
                 "USERS.DAT\r\nUPLOAD TO RAISE YOUR ACCESS\r\n10\r\n10\r\n20\r\n50\r\n");
  const std::string folder = std::filesystem::canonical(dir.path()).string();
  for (const int created : {3, 0}) {
    SCOPED_TRACE(std::to_string(created) + " files to create");
    TempDir traces;
    testing::IoFaults::Plan traced;
    traced.syncTrace = traces.file("syncs");
    std::optional<testing::IoFaults> preloaded(traced);
    const testing::ProgramRun program{testing::builtRatiomon(), {}, dir.path()};
    ASSERT_EQ(program.run().exitStatus, 3) << "the warning of an empty user file";
    preloaded.reset();
    const std::vector<std::string> lines = linesOf(TempDir::read(traces.file("syncs")));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "fsync " + folder), created);
    if (created > 0) {
      EXPECT_EQ(lines.front(), "fsync " + folder) << "before any file's own sync";
    }
  }
}

// A file system that moves 100 bytes a call: every record is still read and written whole.
TEST(PosixFileSystemTest, ShortReadsAndWritesStillMoveWholeRecords) {
  if (!testing::IoFaults::available()) {
    GTEST_SKIP() << "the faults are preloaded into this build's own Linux programs only";
  }
  const BoardRun plain = runOverExampleBoard(nullptr);
  testing::IoFaults::Plan faults;
  faults.chunk = 100;
  const BoardRun chunked = runOverExampleBoard(&faults);
  ASSERT_NE(plain.users, plain.before) << "the board has records to change";
  EXPECT_EQ(chunked.users, plain.users);
  EXPECT_EQ(chunked.log, plain.log);
}

// A pwrite that takes nothing and names no error is a full disk, as the system's own full disk
// is: the run fails at the first record it writes back, and the cause says so.
TEST(PosixFileSystemTest, ARecordWriteThatTakesNothingIsADiskFull) {
  if (!testing::IoFaults::available()) {
    GTEST_SKIP() << "the faults are preloaded into this build's own Linux programs only";
  }
  testing::IoFaults::Plan faults;
  faults.writeNothing = true;
  const BoardRun run = runOverExampleBoard(&faults);
  EXPECT_EQ(run.result.exitStatus, 1) << "a failed run";
  EXPECT_EQ(run.result.output.find("ERROR READING 'RATIOMON.CFG' VALUES."), 0u)
      << run.result.output.substr(0, 80);
  EXPECT_EQ(run.users, run.before);
  EXPECT_NE(run.result.errors.find("record 2 cannot be written back to the user file "
                                   "\"USERS.DAT\" (line 1 of RATIOMON.CFG): No space left on "
                                   "device\n"),
            std::string::npos)
      << run.result.errors;
}

// The user file and the log are synced at close, and a sync that fails after the run wrote
// them fails the run; only a file that has no sync at all (EINVAL) is let be.
// A file system without locks answers F_SETLK with ENOLCK: the run goes on without the lock
// and warns of it (status 3); any other refusal of the lock is no lock held by another run.
TEST(PosixFileSystemTest, ALogTheFileSystemCannotLockIsWarnedOfAndWrittenAll) {
  if (!testing::IoFaults::available()) {
    GTEST_SKIP() << "the faults are preloaded into this build's own Linux programs only";
  }
  const BoardRun plain = runOverExampleBoard(nullptr);
  struct Case {
    int error;
    int status;
    std::string errors;
  };
  const Case cases[] = {
      {ENOLCK, 3,
       "ratiomon: warning: RATIOMON.LOG could not be locked, since its file system has no locks"},
      {EAGAIN, 1, "ratiomon: RATIOMON.LOG is in use: another run holds its lock"},
      {EIO, 1, "ratiomon: RATIOMON.LOG cannot be locked against a second run: Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    testing::IoFaults::Plan faults;
    faults.lockErrno = c.error;
    const BoardRun run = runOverExampleBoard(&faults);
    EXPECT_EQ(run.result.exitStatus, c.status);
    EXPECT_NE(run.result.errors.find(c.errors), std::string::npos) << run.result.errors;
    EXPECT_EQ(run.users, c.status == 3 ? plain.users : plain.before);
  }
}

TEST(PosixFileSystemTest, ASyncThatFailsAfterTheWritesFailsTheRun) {
  if (!testing::IoFaults::available()) {
    GTEST_SKIP() << "the faults are preloaded into this build's own Linux programs only";
  }
  TempDir traces;
  testing::IoFaults::Plan traced;
  traced.syncTrace = traces.file("syncs");
  const BoardRun run = runOverExampleBoard(&traced);
  EXPECT_EQ(run.result.exitStatus, 0);
  // The journal emptied, then its entries, and the log emptied, before the first record is
  // written back; the entry lines before the records they name are durable, the journal's end
  // mark after the records, the summary after all.
  std::vector<std::string> syncs;
  const std::string trace = TempDir::read(traces.file("syncs"));
  for (const std::string& line : linesOf(trace)) {
    if (!line.starts_with("fsync ")) {
      syncs.push_back(line.substr(line.find_last_of('/') + 1));
    }
  }
  const std::vector<std::string> order = {"RATIOMON.JNL", "RATIOMON.JNL", "RATIOMON.LOG",
                                          "RATIOMON.LOG", "USERS.DAT",    "RATIOMON.JNL",
                                          "RATIOMON.LOG"};
  EXPECT_EQ(syncs, order) << trace;

  struct Case {
    int error;
    bool fails;
  };
  const Case cases[] = {
      {EIO, true}, {EROFS, true}, {ENOTSUP, true}, {EBADF, true}, {ENOSPC, true}, {EINVAL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    testing::IoFaults::Plan failing;
    failing.syncErrno = c.error;
    const BoardRun failed = runOverExampleBoard(&failing);
    EXPECT_EQ(failed.result.exitStatus, c.fails ? 1 : 0);
    const bool trapped = failed.result.output.find("ERROR READING 'RATIOMON.CFG' VALUES.") == 0;
    EXPECT_EQ(trapped, c.fails) << failed.result.output.substr(0, 80);
    EXPECT_EQ(failed.result.errors.find("cannot be made durable") != std::string::npos, c.fails)
        << failed.result.errors;
  }
}

// A small ext4 file system on a loop device, mounted to turn read-only at its first error.
// Needs root; `reason` says why it could not be made.
class ExtOnLoop {
 public:
  explicit ExtOnLoop(const TempDir& dir)
      : image_(dir.file("ext4.img"), dir.file("ext4"), 8 * 1024, "errors=remount-ro") {
    reason_ = image_.reason();
    if (!reason_.empty()) {
      return;
    }
    const std::string& device = image_.device();
    trigger_ = "/sys/fs/ext4/" + device.substr(device.rfind('/') + 1) + "/trigger_fs_error";
    if (!TempDir::exists(trigger_)) {
      reason_ = "this kernel cannot be told to fail an ext4 file system";
    }
  }

  const std::string& reason() const { return reason_; }
  const std::string& path() const { return image_.path(); }
  // The file system meets an error: from now on it is read-only, and syncs answer EROFS.
  void fail() const { TempDir::write(trigger_, "1"); }

 private:
  testing::MountedImage image_;
  std::string trigger_;
  std::string reason_;
};

// The real fdatasync answering EROFS: the user file's file system turns read-only after the
// last write-back, while the log lies elsewhere. The changes may never reach the disk, so the
// run must not end as if all went well.
TEST(PosixFileSystemTest, AUserFileWhoseFileSystemTurnsReadOnlyAfterTheWritesFailsTheRun) {
#ifdef RATIOMON_EMULATOR
  if (sizeof(RATIOMON_EMULATOR) > 1) {
    GTEST_SKIP() << "starts the built program, which a test program under qemu-user cannot";
  }
#endif
  TempDir dir;
  ExtOnLoop disk(dir);
  if (!disk.reason().empty()) {
    GTEST_SKIP() << disk.reason();
  }
  const std::string users = disk.path() + "/USERS.DAT";
  TempDir::write(users, testing::BoardBuilder::exampleBoard());
  TempDir::write(dir.file("RATIOMON.CFG"),
                 users + "\r\nUPLOAD TO RAISE YOUR ACCESS\r\n10\r\n10\r\n20\r\n50\r\n");
  // Off a terminal the run takes one byte of input per record: after four, it is at the fifth
  // and last record's poll, every write-back done.
  testing::PipedProgram program(testing::builtRatiomon(), {}, dir.path());
  ASSERT_TRUE(program.send("xxxx"));
  program.waitUntilTaken();
  ASSERT_TRUE(program.waitUntilReadingInput());
  disk.fail();
  program.send("x");
  program.closeInput();
  const auto result = program.wait();
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.output.find("ERROR READING 'RATIOMON.CFG' VALUES."), std::string::npos)
      << result.output.substr(0, 200);
  EXPECT_NE(result.errors.find("cannot be made durable"), std::string::npos) << result.errors;
}

}  // namespace
}  // namespace ratiomon
