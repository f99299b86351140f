#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/failure.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::TempDir;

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

// Whatever lies where a file should be, no open waits. A FIFO with nobody at the other end is
// a configuration that ends at once and a log that cannot be written; a user file that cannot
// be read by position is refused as an unreadable one; /dev/null still takes a discarded log.
TEST(PosixFileSystemTest, NoOpenWaitsForWhatLiesThere) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
  PosixFileSystem files;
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

}  // namespace
}  // namespace ratiomon
