#include "platform/posix/posix_stream_keyboard.h"
#include "platform/contracts/stop_flag.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace ratiomon {
namespace {

// What the keyboards of these tests are handed for a stop; only a forked child raises it.
StopFlag stop;

using namespace std::string_literals;

TEST(StreamKeyboardTest, GivesOneByteAPieceThenNothingForever) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string bytes = "a\0\x1b\xff\r"s;
  ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(ends[1]);

  PosixStreamKeyboard keyboard(ends[0], stop);
  for (char byte : bytes) {
    EXPECT_EQ(keyboard.readKey(), std::string(1, byte));
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(keyboard.readKey(), "");
  }
  ::close(ends[0]);
}

TEST(StreamKeyboardTest, EmptyFileGivesNothingForever) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  PosixStreamKeyboard keyboard(::fileno(file), stop);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(keyboard.readKey(), "");
  }
  std::fclose(file);
}

// The signal handler's side of the test below: the second alarm delivers a byte, the fourth
// asks the walk to stop, and if the read is still waiting long after that the child gives up.
int pipeWriteEnd = -1;
volatile std::sig_atomic_t alarms = 0;

void onAlarm(int) {
  alarms = alarms + 1;
  if (alarms == 2) {
    const char byte = 'z';
    [[maybe_unused]] const ssize_t written = ::write(pipeWriteEnd, &byte, 1);
  }
  if (alarms == 4) {
    stop.raise();
  }
  if (alarms == 250) {
    ::_exit(3);
  }
}

void readThroughSignals() {
  int ends[2];
  if (::pipe(ends) != 0) {
    ::_exit(2);
  }
  pipeWriteEnd = ends[1];
  struct sigaction action {};
  action.sa_handler = onAlarm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the waiting read is interrupted
  ::sigaction(SIGALRM, &action, nullptr);
  const itimerval every20ms{{0, 20000}, {0, 20000}};
  ::setitimer(ITIMER_REAL, &every20ms, nullptr);

  PosixStreamKeyboard keyboard(ends[0], stop);
  const std::string first = keyboard.readKey();   // waits through one interruption for 'z'
  const std::string second = keyboard.readKey();  // waits until the stop is requested
  ::_exit(first == "z" && second.empty() ? 0 : 1);
}

TEST(StreamKeyboardTest, WaitingReadRetriesAfterSignalsUntilStopRequested) {
  EXPECT_EXIT(readThroughSignals(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ratiomon
