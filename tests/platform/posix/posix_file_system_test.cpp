#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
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

}  // namespace
}  // namespace ratiomon
