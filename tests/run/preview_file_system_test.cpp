/*
 * Checks a file system laid over another one: a run's reads reach the base, its log goes to an
 * output that the test supplies, and its writes to the user file go nowhere. A test fills a
 * MemoryFileSystem, builds a PreviewFileSystem over it, works through the handles that openInput,
 * openShared or createOutput return, then asks the base what reached it. The log lands in a real
 * scratch file, which can be read by path while its descriptor is still open. The base is declared
 * ahead of the file system in every test, so it outlives it.
 */
#include "run/preview_file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/contracts/stop_flag.h"
#include "platform/posix/posix_file_system.h"
#include "runtime/failure.h"
#include "support/failure_of.h"
#include "support/memory_file_system.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

// Never raised here.
const StopFlag stop;

using testing::failureOf;
using testing::MemoryFileSystem;
using testing::TempDir;

// A descriptor on a file in a scratch folder, closed when the test ends.
class ScratchDescriptor {
 public:
  // O_CREAT with O_TRUNC makes the file exist and start empty, so written() gives an empty string
  // until the first byte arrives.
  explicit ScratchDescriptor(const std::string& path)
      : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)) {}
  ~ScratchDescriptor() { ::close(fd_); }
  int fd() const { return fd_; }
  // Reads by path and not through fd_, so the descriptor's write position stays put, and bytes
  // still held in a log's buffer do not show.
  std::string written() const { return TempDir::read(path_); }

 private:
  std::string path_;
  int fd_;
};

// The preview's log on a descriptor, as ratiomon-preview has it on standard output.
PreviewFileSystem::LogOutput onDescriptor(int fd) {
  // The number is captured by value, so the function stays usable after this call returns; the
  // descriptor itself stays the caller's to close.
  return [fd] { return outputOnDescriptor(fd, stop); };
}

TEST(PreviewFileSystemTest, TheConfigurationIsReadFromTheBase) {
  MemoryFileSystem base;
  base.put("RATIOMON.CFG", "A\r\nB");
  TempDir dir;
  ScratchDescriptor out(dir.file("out"));
  PreviewFileSystem files(base, onDescriptor(out.fd()));
  auto input = files.openInput("RATIOMON.CFG");
  std::string read;
  // The byte is held as an int so that the negative end mark differs from every byte value; it is
  // narrowed to char only once it is known to be a byte.
  for (int byte = input->readByte(); byte >= 0; byte = input->readByte()) {
    read += static_cast<char>(byte);
  }
  EXPECT_EQ(read, "A\r\nB");
  EXPECT_EQ(failureOf([&] { files.openInput("MISSING.CFG"); }).kind(), FailureKind::fileNotFound);
}

TEST(PreviewFileSystemTest, TheLogGoesToTheDescriptorWhenClosedAndTheDescriptorStaysOpen) {
  MemoryFileSystem base;
  TempDir dir;
  ScratchDescriptor out(dir.file("out"));
  PreviewFileSystem files(base, onDescriptor(out.fd()));
  auto log = files.createOutput("RATIOMON.LOG");
  log->write("HEADER\r\n");
  log->write("SUMMARY\r\n");
  EXPECT_EQ(out.written(), "") << "buffered like the log file";
  log->close();
  EXPECT_EQ(out.written(), "HEADER\r\nSUMMARY\r\n");
  // A close after a successful one must write nothing: the text checked below holds each line
  // once.
  log->close();
  // The write gives 1 only on an open descriptor, and the "+" lands right after the log's 17 bytes
  // because both share one write position.
  EXPECT_EQ(::write(out.fd(), "+", 1), 1) << "the preview does not close its standard output";
  EXPECT_EQ(out.written(), "HEADER\r\nSUMMARY\r\n+");
  EXPECT_FALSE(base.exists("RATIOMON.LOG"));
}

TEST(PreviewFileSystemTest, NoOtherFileIsCreated) {
  MemoryFileSystem base;
  TempDir dir;
  ScratchDescriptor out(dir.file("out"));
  PreviewFileSystem files(base, onDescriptor(out.fd()));
  // The name must match exactly, so the lower-case spelling is refused too, and so is the user
  // file, which may be opened through openShared but not created as an output.
  for (const char* path : {"OTHER.LOG", "ratiomon.log", "USERS.DAT"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(failureOf([&] { files.createOutput(path); }).kind(), FailureKind::permissionDenied);
    EXPECT_FALSE(base.exists(path));
  }
}

TEST(PreviewFileSystemTest, AFailedWriteOfTheLogIsAFailure) {
  if (::access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/full here";
  }
  MemoryFileSystem base;
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  PreviewFileSystem files(base, onDescriptor(full));
  auto log = files.createOutput("RATIOMON.LOG");
  // This write succeeds because it only fills the buffer; the device's refusal comes out at
  // close().
  log->write("HEADER\r\n");
  EXPECT_EQ(failureOf([&] { log->close(); }).kind(), FailureKind::diskFull);
  // Unlike a close that succeeded, a failed one keeps its bytes, so the second close meets the
  // full device again instead of passing quietly.
  EXPECT_EQ(failureOf([&] { log->close(); }).kind(), FailureKind::diskFull)
      << "the bytes stay buffered for another try";
  ::close(full);
}

// What a run will write is asked of the base first: a log or a user file that a run could not
// write fails the preview's open too, with the same failure, though the preview writes neither.
TEST(PreviewFileSystemTest, FilesARunCouldNotWriteFailAsInARun) {
  struct Case {
    const char* what;
    const char* forbidden;
    std::function<void(PreviewFileSystem&)> open;
  };
  const Case cases[] = {
      {"the log", "RATIOMON.LOG",
       [](PreviewFileSystem& files) { files.createOutput("RATIOMON.LOG"); }},
      {"the user file", "USERS.DAT",
       [](PreviewFileSystem& files) { files.openShared("USERS.DAT"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem base;
    // The user file exists in both cases, so a refusal can come only from the ban on writes and
    // not from a missing file.
    base.put("USERS.DAT", std::string(1170, 'U'));
    base.forbidWrites(c.forbidden);
    TempDir dir;
    ScratchDescriptor out(dir.file("out"));
    bool made = false;
    // The function notes its own call, which shows whether the refusal came before the log output
    // was asked for.
    PreviewFileSystem files(base, [&] {
      made = true;
      return outputOnDescriptor(out.fd(), stop);
    });
    const Failure failure = failureOf([&] { c.open(files); });
    EXPECT_EQ(failure.kind(), FailureKind::permissionDenied);
    EXPECT_EQ(failure.reason(), "Permission denied");
    EXPECT_FALSE(made) << "no log output is begun";
    EXPECT_EQ(base.get("USERS.DAT"), std::string(1170, 'U'));
    EXPECT_EQ(base.counts("USERS.DAT").opens, 0) << "the user file is not even opened";
  }
}

TEST(PreviewFileSystemTest, TheUserFilesLengthIsNotedWhenTheRunTakesIt) {
  MemoryFileSystem base;
  base.put("USERS.DAT", std::string(2500, 'U'));
  TempDir dir;
  ScratchDescriptor out(dir.file("out"));
  PreviewFileSystem files(base, onDescriptor(out.fd()));
  auto file = files.openShared("USERS.DAT");
  // Opening alone notes nothing. Until length() is called the answer is nullopt, which keeps "not
  // taken yet" apart from the 0 of an empty or missing file.
  EXPECT_EQ(files.userFileLength(), std::nullopt);
  EXPECT_EQ(file->length(), 2500);
  EXPECT_EQ(files.userFileLength(), 2500);
}

// A run creates a missing user file empty, so the preview reads the empty file the run would
// find, and creates nothing.
TEST(PreviewFileSystemTest, AMissingUserFileReadsAsEmptyAndIsNotCreated) {
  MemoryFileSystem base;
  TempDir dir;
  ScratchDescriptor out(dir.file("out"));
  PreviewFileSystem files(base, onDescriptor(out.fd()));
  EXPECT_FALSE(files.exists("USERS.DAT"));
  auto file = files.openShared("USERS.DAT");
  EXPECT_EQ(file->length(), 0);
  EXPECT_EQ(files.userFileLength(), 0);
  std::array<std::uint8_t, 1170> buffer{};
  EXPECT_EQ(file->readAt(0, buffer), 0u);
  // The handle must accept the whole sequence of write, sync and close without a failure, although
  // there is no file behind it.
  file->writeAt(0, buffer);
  file->sync();
  file->close();
  EXPECT_FALSE(base.exists("USERS.DAT"));
  EXPECT_EQ(base.counts("USERS.DAT").opens, 0);
}

// A user file a run could not create either fails as the run's open would.
TEST(PreviewFileSystemTest, AUserFileARunCouldNotCreateFails) {
  MemoryFileSystem base;
  base.forbidWrites("USERS.DAT");
  TempDir dir;
  ScratchDescriptor out(dir.file("out"));
  PreviewFileSystem files(base, onDescriptor(out.fd()));
  EXPECT_EQ(failureOf([&] { files.openShared("USERS.DAT"); }).kind(),
            FailureKind::permissionDenied);
  EXPECT_FALSE(base.exists("USERS.DAT"));
}

TEST(PreviewFileSystemTest, TheUserFileIsReadAndNeverWritten) {
  MemoryFileSystem base;
  std::string board(2500, '\0');
  for (std::size_t i = 0; i < board.size(); ++i) {
    // The factor 7 makes neighbouring records differ, so a read from the wrong offset shows: byte
    // 0 is 3, while byte 1170 is 8193 modulo 256, which is 1.
    board[i] = static_cast<char>(i * 7 + 3);
  }
  base.put("USERS.DAT", board);
  TempDir dir;
  ScratchDescriptor out(dir.file("out"));
  PreviewFileSystem files(base, onDescriptor(out.fd()));
  auto file = files.openShared("USERS.DAT");
  EXPECT_EQ(file->length(), 2500);

  struct Read {
    std::int64_t offset;
    std::size_t expected;
  };
  // Two whole records, then the short tail (2500 - 2340 = 160 bytes), then a read right at the end
  // and one past it, which both give 0 bytes and no failure.
  const Read reads[] = {{0, 1170}, {1170, 1170}, {2340, 160}, {2500, 0}, {3510, 0}};
  for (const Read& read : reads) {
    SCOPED_TRACE(read.offset);
    std::array<std::uint8_t, 1170> buffer{};
    ASSERT_EQ(file->readAt(read.offset, buffer), read.expected);
    // The offset is capped at the board's size because substr throws when it starts past the end,
    // as it would for 3510 in 2500 bytes.
    EXPECT_EQ(
        std::string(buffer.begin(), buffer.begin() + static_cast<long>(read.expected)),
        board.substr(std::min(static_cast<std::size_t>(read.offset), board.size()), read.expected));
  }

  const std::array<std::uint8_t, 1170> ones = [] {
    std::array<std::uint8_t, 1170> bytes;
    bytes.fill(1);
    return bytes;
  }();
  file->writeAt(0, ones);
  // If this write took effect, the file would grow to 2500 + 1170 = 3670 bytes.
  file->writeAt(2500, ones);
  file->sync();
  std::array<std::uint8_t, 1170> again{};
  ASSERT_EQ(file->readAt(0, again), 1170u);
  EXPECT_EQ(std::string(again.begin(), again.end()), board.substr(0, 1170))
      << "a write-back reaches nothing, not even the preview's own copy";
  EXPECT_EQ(file->length(), 2500) << "nor does a write past the end grow it";
  file->close();

  EXPECT_EQ(base.get("USERS.DAT"), board);
  // The counts also catch a write that put back the same bytes, which comparing the contents would
  // miss.
  EXPECT_EQ(base.counts("USERS.DAT").writes, 0);
  EXPECT_EQ(base.counts("USERS.DAT").syncs, 0);
}

}  // namespace
}  // namespace ratiomon
