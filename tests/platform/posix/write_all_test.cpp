#include "platform/posix/write_all.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "support/write_faults.h"

namespace ratiomon {
namespace {

// Never raised here.
const StopFlag stop;

// What the plain display and the failure report write goes nowhere when the reader is gone:
// the outcome says so, and nothing is thrown.
TEST(WriteAllTest, AReaderThatIsGoneEndsTheWriteWithItsError) {
  const auto previousPipeHandler = std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  PosixWriteOutcome outcome;
  EXPECT_NO_THROW(outcome = writeAll(ends[1], "RECORD #:", stop));
  EXPECT_EQ(outcome.sent, 0u);
  EXPECT_EQ(outcome.error, EPIPE);
  EXPECT_FALSE(outcome.complete());
  ::close(ends[1]);
  std::signal(SIGPIPE, previousPipeHandler);
}

// A write that takes nothing and names no error is a full device, as on a disk that filled up:
// the outcome says so rather than some other failure, and the bytes after it are not tried.
TEST(WriteAllTest, AWriteThatTakesNothingIsAFullDevice) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  testing::WriteFaults::arm(ends[1], 2, testing::WriteFaults::Kind::nothing);
  const PosixWriteOutcome first = writeAll(ends[1], "RECORD #:", stop);
  errno = EIO;  // what an earlier call may have left
  const PosixWriteOutcome second = writeAll(ends[1], "LEECH", stop);
  const long writes = testing::WriteFaults::writes();
  testing::WriteFaults::disarm();
  EXPECT_TRUE(first.complete());
  EXPECT_EQ(second.sent, 0u);
  EXPECT_EQ(second.error, ENOSPC);
  EXPECT_FALSE(second.complete());
  EXPECT_EQ(writes, 2) << "given up at the write that took nothing";
  char got[16] = {};
  EXPECT_EQ(::read(ends[0], got, sizeof got), 9);
  EXPECT_STREQ(got, "RECORD #:");
  ::close(ends[0]);
  ::close(ends[1]);
}

// A non-blocking pipe that fills up is waited on, not given up: every byte arrives.
TEST(WriteAllTest, AFullNonBlockingPipeIsWaitedOn) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const std::string bytes(1 << 20, 'x');
  const pid_t reader = ::fork();
  if (reader == 0) {
    ::close(ends[1]);
    char chunk[4096];
    std::size_t total = 0;
    ssize_t got;
    while ((got = ::read(ends[0], chunk, sizeof chunk)) > 0) {
      total += static_cast<std::size_t>(got);
    }
    ::_exit(total == bytes.size() ? 0 : 1);
  }
  ::close(ends[0]);
  const PosixWriteOutcome outcome = writeAll(ends[1], bytes, stop);
  ::close(ends[1]);
  EXPECT_TRUE(outcome.complete());
  EXPECT_EQ(outcome.sent, bytes.size());
  int status = -1;
  ::waitpid(reader, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace ratiomon
