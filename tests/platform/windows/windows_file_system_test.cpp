#include "platform/windows/windows_file_system.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/contracts/stop_flag.h"
#include "platform/windows/console_session.h"
#include "runtime/failure.h"
#include "support/failure_of.h"
#include "support/file_system_contract.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

// Raised only where a test says so.
StopFlag stop;

using testing::failureOf;
using testing::TempDir;

// The checks both systems' file systems pass alike, over this system's.
const testing::FileSystemContract contract([](const StopFlag& watched) {
  return std::make_unique<WindowsFileSystem>(watched);
});

// Another program's handle on the same file, as the board has it open during a run.
class OtherHandle {
 public:
  explicit OtherHandle(const std::string& path)
      : handle_(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OtherHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle_);
    }
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

TEST(WindowsFileSystemTest, TheFailureOfEachWindowsError) {
  const struct {
    DWORD error;
    bool device;
    FailureKind kind;
  } cases[] = {
      {ERROR_DISK_FULL, false, FailureKind::diskFull},
      {ERROR_HANDLE_DISK_FULL, false, FailureKind::diskFull},
      {ERROR_LOCK_VIOLATION, false, FailureKind::permissionDenied},
      {ERROR_SHARING_VIOLATION, false, FailureKind::permissionDenied},
      {ERROR_ACCESS_DENIED, false, FailureKind::permissionDenied},
      {ERROR_WRITE_PROTECT, false, FailureKind::permissionDenied},
      {ERROR_FILE_NOT_FOUND, false, FailureKind::fileNotFound},
      {ERROR_PATH_NOT_FOUND, false, FailureKind::pathNotFound},
      {ERROR_INVALID_DRIVE, false, FailureKind::pathNotFound},
      {ERROR_CRC, false, FailureKind::pathFileAccess},
      {ERROR_INVALID_HANDLE, false, FailureKind::pathFileAccess},
      {ERROR_CRC, true, FailureKind::deviceIo},
      {ERROR_BROKEN_PIPE, true, FailureKind::deviceIo},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failureFromWindowsError(c.error, c.device), c.kind)
        << "error " << c.error << (c.device ? " on a device" : "");
  }
}

// The user file stays open to other programs for reading and writing all the time, and each
// side sees what the other wrote at once.
TEST(WindowsFileSystemTest, TheUserFileIsSharedForReadingAndWriting) {
  TempDir dir;
  const std::string path = dir.file("USERS.DAT");
  WindowsFileSystem files{stop};
  auto file = files.openShared(path);
  EXPECT_EQ(file->length(), 0) << "created empty";
  OtherHandle board(path);
  ASSERT_NE(board.get(), INVALID_HANDLE_VALUE) << "the board can open it while the run has it";

  const std::string record(1170, 'R');
  file->writeAt(1170, {reinterpret_cast<const std::uint8_t*>(record.data()), record.size()});
  EXPECT_EQ(file->length(), 2340);
  char seen[1170] = {};
  DWORD got = 0;
  OVERLAPPED at{};
  at.Offset = 1170;
  ASSERT_TRUE(::ReadFile(board.get(), seen, sizeof seen, &got, &at));
  EXPECT_EQ(std::string(seen, got), record);

  const std::string appended(100, 'B');
  at.Offset = 2340;
  DWORD put = 0;
  ASSERT_TRUE(::WriteFile(board.get(), appended.data(), 100, &put, &at));
  std::array<std::uint8_t, 1170> buffer{};
  EXPECT_EQ(file->readAt(2340, buffer), 100u) << "a short read at the new end";
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 100), appended);
  EXPECT_EQ(file->readAt(5000, buffer), 0u) << "nothing beyond the end";
  file->sync();
  file->close();
  file->close();
}

// A region another handle has locked cannot be read or written through ours: the read of a
// record there fails as "Permission denied", not as the end of the file. Windows enforces
// such locks; wine keeps them only among the programs that ask for locks.
TEST(WindowsFileSystemTest, ALockedRegionIsPermissionDenied) {
  TempDir dir;
  const std::string path = dir.file("USERS.DAT");
  TempDir::write(path, std::string(3 * 1170, 'x'));
  WindowsFileSystem files{stop};
  auto file = files.openShared(path);
  OtherHandle board(path);
  OVERLAPPED region{};
  region.Offset = 1170;
  ASSERT_TRUE(::LockFileEx(board.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                           1170, 0, &region));
  std::array<std::uint8_t, 1170> buffer{};
  EXPECT_EQ(file->readAt(0, buffer), 1170u) << "outside the lock";
  try {
    file->readAt(1170, buffer);
    ::UnlockFileEx(board.get(), 0, 1170, 0, &region);
    GTEST_SKIP() << "this system does not enforce byte-range locks on reads (wine does not)";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::permissionDenied);
  }
  EXPECT_EQ(failureOf([&] { file->writeAt(1170, buffer); }).kind(), FailureKind::permissionDenied);
  ASSERT_TRUE(::UnlockFileEx(board.get(), 0, 1170, 0, &region));
  EXPECT_EQ(file->readAt(1170, buffer), 1170u);
}

// Offsets and lengths beyond 4 GiB go through OVERLAPPED's high half.
TEST(WindowsFileSystemTest, OffsetsAndLengthsBeyondFourGigabytes) {
  TempDir dir;
  const std::string path = dir.file("USERS.DAT");
  WindowsFileSystem files{stop};
  auto file = files.openShared(path);
  const std::int64_t beyond = (std::int64_t{5} << 30) + 7;
  const std::array<std::uint8_t, 3> bytes{1, 2, 3};
  file->writeAt(beyond, bytes);
  EXPECT_EQ(file->length(), beyond + 3);
  std::array<std::uint8_t, 8> back{};
  EXPECT_EQ(file->readAt(beyond, back), 3u);
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[2], 3);
  file->close();
}

TEST(WindowsFileSystemTest, WhatCannotBeOpened) {
  TempDir dir;
  WindowsFileSystem files{stop};
  EXPECT_EQ(failureOf([&] { files.openInput(dir.file("RATIOMON.CFG")); }).kind(),
            FailureKind::fileNotFound);
  EXPECT_EQ(failureOf([&] { files.openShared(dir.file("MISSING/USERS.DAT")); }).kind(),
            FailureKind::pathNotFound);
  EXPECT_EQ(failureOf([&] { files.openReadOnly(dir.file("USERS.DAT")); }).kind(),
            FailureKind::fileNotFound)
      << "read-only opens create nothing";
  EXPECT_FALSE(TempDir::exists(dir.file("USERS.DAT")));
  EXPECT_EQ(failureOf([&] { files.openShared(dir.path()); }).kind(), FailureKind::pathFileAccess)
      << "a folder is neither missing nor a permission matter";
  // A device in place of the user file cannot be read record by record: refused at the open,
  // with words a sysop can act on.
  for (const char* device : {"NUL", "Z:/dev/zero"}) {
    SCOPED_TRACE(device);
    const Failure shared = failureOf([&] { files.openShared(device); });
    EXPECT_EQ(shared.kind(), FailureKind::deviceIo);
    EXPECT_EQ(shared.reason(), "it is a pipe or a device, which cannot be read record by record");
    EXPECT_EQ(failureOf([&] { files.openReadOnly(device); }).kind(), FailureKind::deviceIo);
  }
}

TEST(WindowsFileSystemTest, TheLogIsCreatedOrEmptiedAndComplete) {
  contract.logIsCreatedOrEmptiedAndComplete();
}

// The log opened in place and locked: a second open of it (another run) finds the lock held,
// and so does the preview's question, while a reader and a writer of its bytes (an editor, a
// copy) still get at it. Its bytes are read before it is emptied; the lock goes with the output.
TEST(WindowsFileSystemTest, TheLogsLockKeepsASecondRunOutButNoReader) {
  TempDir dir;
  const std::string path = dir.file("RATIOMON.LOG");
  TempDir::write(path, "KILLED\r\n");
  WindowsFileSystem files{stop};
  auto first = files.openLog(path);
  ASSERT_TRUE(first->regular());
  ASSERT_TRUE(first->lock());

  auto second = files.openLog(path);
  const Failure held = failureOf([&] { second->lock(); });
  EXPECT_EQ(held.kind(), FailureKind::permissionDenied);
  EXPECT_NE(held.reason().find("another program holds its lock"), std::string::npos);
  EXPECT_EQ(failureOf([&] { files.inspectLog(path)->lock(); }).kind(),
            FailureKind::permissionDenied);
  second.reset();

  EXPECT_EQ(TempDir::read(path), "KILLED\r\n") << "a reader still reads it";
  {
    OtherHandle editor(path);
    ASSERT_NE(editor.get(), INVALID_HANDLE_VALUE);
  }
  std::array<unsigned char, 64> bytes{};
  EXPECT_EQ(first->readAt(0, bytes), 8u);
  EXPECT_EQ(first->readAt(8, bytes), 0u);

  auto kept = files.openLog(dir.file("RATIOUNF.LOG"))->append();
  kept->write("KILLED\r\n");
  kept->close();
  kept = files.openLog(dir.file("RATIOUNF.LOG"))->append();
  kept->write("AGAIN\r\n");
  kept->close();
  EXPECT_EQ(TempDir::read(dir.file("RATIOUNF.LOG")), "KILLED\r\nAGAIN\r\n");

  auto log = first->empty();
  EXPECT_EQ(TempDir::read(path), "");
  log->write("HEAD\r\n");
  log->close();
  EXPECT_EQ(TempDir::read(path), "HEAD\r\n");
  first.reset();
  log.reset();
  files.inspectLog(path)->lock();
  auto again = files.openLog(path);
  EXPECT_TRUE(again->lock()) << "the lock went with the log";
}

// On a file system with no room left (the tests' full disk, RATIOMON_FULL_DISK) a file can
// still be created, but a write fails as a full disk: for the user file at once, for the log
// when its buffer goes out, and again on retry with the bytes still kept.
TEST(WindowsFileSystemTest, AFullDisk) {
  const char* folder = std::getenv("RATIOMON_FULL_DISK");
  if (folder == nullptr || !TempDir::exists(std::string(folder) + "/FULL")) {
    GTEST_SKIP() << "no full disk here (the test run mounts one only as root)";
  }
  WindowsFileSystem files{stop};
  auto users = files.openShared(std::string(folder) + "/USERS.DAT");
  const std::array<std::uint8_t, 1170> record{};
  EXPECT_EQ(failureOf([&] { users->writeAt(0, record); }).kind(), FailureKind::diskFull);
  users->close();
  auto log = files.createOutput(std::string(folder) + "/RATIOMON.LOG");
  log->write("HEAD\r\n");
  EXPECT_EQ(failureOf([&] { log->close(); }).kind(), FailureKind::diskFull);
  EXPECT_EQ(failureOf([&] { log->close(); }).kind(), FailureKind::diskFull);
}

// What a preview asks before a run: the answer an open would give, with nothing opened,
// created or changed.
TEST(WindowsFileSystemTest, ChecksAnswerAsTheOpensWouldWithoutOpening) {
  TempDir dir;
  WindowsFileSystem files{stop};
  TempDir::write(dir.file("USERS.DAT"), "board");
  TempDir::write(dir.file("READONLY.DAT"), "board");
  ASSERT_TRUE(::SetFileAttributesA(dir.file("READONLY.DAT").c_str(), FILE_ATTRIBUTE_READONLY));
  const auto kindOf = [&](const std::string& path) -> std::optional<FailureKind> {
    try {
      files.checkOpenShared(path);
      files.checkCreateOutput(path);
    } catch (const Failure& failure) {
      return failure.kind();
    }
    return std::nullopt;
  };
  EXPECT_EQ(kindOf(dir.file("USERS.DAT")), std::nullopt);
  EXPECT_EQ(kindOf(dir.file("NEW.DAT")), std::nullopt) << "a missing file in a folder there";
  EXPECT_EQ(kindOf(dir.file("READONLY.DAT")), FailureKind::permissionDenied);
  EXPECT_EQ(kindOf(dir.path()), FailureKind::pathFileAccess);
  EXPECT_EQ(kindOf(dir.file("MISSING/USERS.DAT")), FailureKind::pathNotFound);
  EXPECT_EQ(kindOf(""), FailureKind::pathNotFound);
  EXPECT_FALSE(TempDir::exists(dir.file("NEW.DAT")));
  EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), "board");
  ::SetFileAttributesA(dir.file("READONLY.DAT").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFileSystemTest, AMissingStandardOutputIsNeverWritten) {
  for (const HANDLE missing : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
    auto out = outputOnHandle(missing, stop);
    out->write("the log");
    EXPECT_EQ(failureOf([&] { out->close(); }).kind(), FailureKind::pathFileAccess);
  }
}

TEST(WindowsFileSystemTest, ALineWrittenNowIsInTheFileBeforeTheClose) {
  contract.lineWrittenNowIsInTheFileBeforeTheClose();
}

TEST(WindowsFileSystemTest, AStopEndsTheReadingOfAFileBeforeItsNextRead) {
  contract.stopEndsTheReadingOfAFileBeforeItsNextRead();
}

// A configuration read through a pipe whose writer writes nothing: a stop, on the control
// handler's thread as Windows delivers it, ends the read that waits, as a signal ends it on
// POSIX systems.
TEST(WindowsFileSystemTest, AStopEndsAReadThatWaitsOnAPipe) {
  const std::string name = "\\\\.\\pipe\\ratiomon-test-" + std::to_string(::GetCurrentProcessId());
  const HANDLE server = ::CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  StopFlag stopped;
  {
    ConsoleSession session(stopped);
    WindowsFileSystem files{stopped};
    const auto config = files.openInput(name);
    // Should the read not end, a byte ends it after a while, and the test fails instead of
    // hanging.
    const HANDLE readEnded = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread control([readEnded] {
      while (!ConsoleSession::redirectedRead().inProgress()) {
        if (::WaitForSingleObject(readEnded, 1) == WAIT_OBJECT_0) {
          return;
        }
      }
      ConsoleSession::onControl(CTRL_C_EVENT);
    });
    std::thread watchdog([readEnded, server] {
      if (::WaitForSingleObject(readEnded, 10000) == WAIT_TIMEOUT) {
        DWORD put = 0;
        ::WriteFile(server, "w", 1, &put, nullptr);
      }
    });
    EXPECT_THROW(config->readByte(), Failure) << "the read ended by the stop, not by a byte";
    ::SetEvent(readEnded);
    watchdog.join();
    ::CloseHandle(readEnded);
    control.join();
    EXPECT_TRUE(stopped.raised());
    EXPECT_FALSE(ConsoleSession::redirectedRead().inProgress());
  }
  ::CloseHandle(server);
}

TEST(WindowsFileSystemTest, ANewFileNeverGoesOverAFile) {
  contract.aNewFileNeverGoesOverAFile();
}

TEST(WindowsFileSystemTest, ALineIsAddedBehindTheLast) {
  contract.aLineIsAddedBehindTheLast();
}

TEST(WindowsFileSystemTest, OneFileTellsTheUserFileFromTheFixedFiles) {
  contract.oneFileTellsTheUserFileFromTheFixedFiles(true);
}

// The nightly's logs folder: made once and then found, never taken where a file stands, and held
// while the program runs, so that nobody can rename it and put a junction in its place.
TEST(WindowsFileSystemTest, AFolderMadeIsHeldAgainstARename) {
  TempDir dir;
  TempDir::write(dir.file("FILE"), "a file");
  const std::string folder = dir.file("logs");
  const std::string moved = dir.file("moved");
  {
    WindowsFileSystem files{stop};
    files.makeFolder(folder);
    files.makeFolder(folder);
    EXPECT_EQ(failureOf([&] { files.makeFolder(dir.file("FILE")); }).kind(),
              FailureKind::pathFileAccess);
    EXPECT_FALSE(::MoveFileA(folder.c_str(), moved.c_str())) << "renamed while held";
  }
  EXPECT_TRUE(::MoveFileA(folder.c_str(), moved.c_str())) << "let go of with the file system";
  EXPECT_EQ(TempDir::read(dir.file("FILE")), "a file");
}

TEST(WindowsFileSystemTest, AReadOnlyOpenNeverCreatesAndNeverWrites) {
  contract.readOnlyOpenNeverCreatesAndNeverWrites();
}

}  // namespace
}  // namespace ratiomon
