#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/stop_flag.h"
#include "runtime/failure.h"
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

TEST(PosixFileSystemTest, AReadOnlyOpenNeverCreatesAndNeverWrites) {
  TempDir dir;
  PosixFileSystem files{stop};
  EXPECT_THROW(files.openReadOnly(dir.file("MISSING.DAT")), Failure);
  EXPECT_FALSE(TempDir::exists(dir.file("MISSING.DAT")));

  TempDir::write(dir.file("USERS.DAT"), "0123456789");
  auto file = files.openReadOnly(dir.file("USERS.DAT"));
  std::array<std::uint8_t, 4> buffer{};
  EXPECT_EQ(file->readAt(8, buffer), 2u);
  EXPECT_EQ(buffer[0], '8');
  const std::array<std::uint8_t, 2> bytes{'x', 'y'};
  EXPECT_THROW(file->writeAt(0, bytes), Failure);
  file->close();
  EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), "0123456789");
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
    std::string path;  // from the folder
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
       "Path not found: No such file or directory", "File not found: No such file or directory"},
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
    const std::string path = dir.file(c.path);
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
      {"a user file on /dev/null", readsByPosition, "/dev/null", true},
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

}  // namespace
}  // namespace ratiomon
