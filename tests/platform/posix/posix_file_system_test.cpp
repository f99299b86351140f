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

#include "runtime/failure.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace ratiomon {
namespace {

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
  PosixFileSystem files;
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
    auto output = outputOnDescriptor(fd);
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
      PosixFileSystem files;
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
  PosixFileSystem files;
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

}  // namespace
}  // namespace ratiomon
