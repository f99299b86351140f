#include "platform/posix/posix_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/contracts/stop_flag.h"
#include "support/pseudo_terminal.h"
#include "support/time_allowed.h"

namespace ratiomon {
namespace {

// Never raised here.
const StopFlag stop;

using testing::PseudoTerminal;
using testing::sameModes;

TEST(PosixConsoleTest, InteractiveOnlyWhenBothEndsAreTerminals) {
  PseudoTerminal pty;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const struct {
    int input, output;
    bool interactive;
  } cases[] = {
      {pty.terminal(), pty.terminal(), true},
      {ends[0], pty.terminal(), false},
      {pty.terminal(), ends[1], false},
      {ends[0], ends[1], false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PosixConsole(c.input, c.output, stop).interactive(), c.interactive)
        << c.input << " " << c.output;
  }
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(PosixConsoleTest, WritesTheWholeTextAsItIs) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // Far more than a pipe holds, so that the writes come back partial while the reader drains.
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) {
    text += "Disk full in line " + std::to_string(i) + "\r\n\x1b\0"[i % 4];
  }
  std::string received;
  std::thread reader([&] {
    char bytes[4096];
    for (ssize_t count; (count = ::read(ends[0], bytes, sizeof bytes)) > 0;) {
      received.append(bytes, static_cast<std::size_t>(count));
    }
  });
  PosixConsole(-1, ends[1], stop).write(text);
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  EXPECT_EQ(received, text);
}

// Also when standard input was left non-blocking, as a start that shares one open file
// description between standard input and output may leave it: the read then finds nothing at
// once, and the wait must go on until a key comes.
TEST(PosixConsoleTest, WaitForKeyDiscardsTypeAheadAndRestoresTheModes) {
  for (const bool nonBlocking : {false, true}) {
    SCOPED_TRACE(nonBlocking ? "non-blocking" : "blocking");
    PseudoTerminal pty;
    pty.makeNonCanonical();
    if (nonBlocking) {
      ASSERT_EQ(::fcntl(pty.terminal(), F_SETFL, ::fcntl(pty.terminal(), F_GETFL) | O_NONBLOCK), 0);
    }
    const termios before = pty.modes();
    pty.type("x");  // typed before the report asked for a key
    ASSERT_TRUE(pty.waitForInput());

    std::atomic<bool> done = false;
    std::thread waiting([&] {
      PosixConsole(pty.terminal(), -1, stop).waitForKey();
      done = true;
    });
    // The wait for the key has begun once the terminal asks for at least one byte.
    const auto giveUp = testing::deadlineAfter(10);
    while (!done && pty.modes().c_cc[VMIN] != 1 && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Long enough for a read that does not wait to have come back.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done) << "returned without a key pressed after the report";
    EXPECT_EQ(pty.modes().c_lflag & ECHO, 0u);
    pty.type("y");
    waiting.join();

    EXPECT_TRUE(sameModes(pty.modes(), before));
    // Had "x" not been discarded it would have been taken as the key and "y" left behind.
    pollfd input{pty.terminal(), POLLIN, 0};
    EXPECT_EQ(::poll(&input, 1, 200), 0);
  }
}

}  // namespace
}  // namespace ratiomon
