#include "platform/posix/terminal_keyboard.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/contracts/stop_flag.h"
#include "platform/posix/terminal_events.h"
#include "platform/posix/terminal_session.h"
#include "support/pseudo_terminal.h"

namespace ratiomon {
namespace {

using testing::PseudoTerminal;

std::string ext(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

struct Case {
  const char* name;
  std::vector<std::string> typed;  // one write each, all before the first read
  std::vector<std::string> keys;   // what the reads give, one key each, before ""
};

const Case kCases[] = {
    {"nothing typed", {}, {}},
    {"keys typed ahead", {"ab\t"}, {"a", "b", "\t"}},
    {"an arrow", {"\x1b[A"}, {ext(72)}},
    {"a lone Escape", {"\x1b"}, {"\x1b"}},
    {"Escape behind other keys", {"x\x1b[Ay\x1b"}, {"x", ext(72), "y", "\x1b"}},
    {"a sequence in two writes", {"\x1b", "[1;5D"}, {ext(115)}},
    {"function keys in a row", {"\x1bOP\x1b[24~"}, {ext(59), ext(134)}},
    {"an unknown sequence", {"\x1b[200~q"}, {"q"}},
};

// The keyboard asks the terminal at every read, or, where the terminal signals arriving input
// (a TerminalSession on it), only when it may have something: both must give the same keys.
class TerminalKeyboardTest : public ::testing::TestWithParam<bool> {
 protected:
  bool signalled() const { return GetParam(); }

  // A keyboard on the terminal, in the mode of the test.
  TerminalKeyboard& keyboardOn(PseudoTerminal& pty) {
    if (signalled()) {
      session_.emplace(pty.terminal(), -1, stop_);
      EXPECT_TRUE(session_->inputSignals());
    } else {
      pty.makeNonCanonical();
    }
    keyboard_.emplace(pty.terminal(), signalled());
    return *keyboard_;
  }

  // Waits until what was typed can be read and, where the keyboard waits for the signal, until
  // the signal has come: the kernel makes the bytes readable a moment before it sends SIGIO,
  // and a read in between would rightly find nothing announced.
  bool waitForKeys(PseudoTerminal& pty) {
    return pty.waitForInput() && (!signalled() || PseudoTerminal::waitForInputSignal());
  }

 private:
  StopFlag stop_;
  std::optional<TerminalSession> session_;
  std::optional<TerminalKeyboard> keyboard_;
};

INSTANTIATE_TEST_SUITE_P(AskingOrSignalled, TerminalKeyboardTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "signalled" : "asking"; });

// Keys typed before the keyboard was made are in the terminal already; no signal announced
// them, so the first read must ask all the same.
TEST_P(TerminalKeyboardTest, TakesOneKeyPerReadInTheOrderTyped) {
  for (const Case& c : kCases) {
    PseudoTerminal pty;
    for (const std::string& bytes : c.typed) {
      pty.type(bytes);
    }
    TerminalKeyboard& keyboard = keyboardOn(pty);
    if (!c.typed.empty()) {
      ASSERT_TRUE(waitForKeys(pty)) << c.name;
    }
    for (const std::string& key : c.keys) {
      EXPECT_EQ(keyboard.readKey(), key) << c.name;
    }
    EXPECT_EQ(keyboard.readKey(), "") << c.name;
    EXPECT_EQ(keyboard.readKey(), "") << c.name;
  }
}

// Keys that arrive between reads, while the walk is busy with a record, are taken by the next
// read after they came.
TEST_P(TerminalKeyboardTest, KeysTypedLaterAreTakenLater) {
  PseudoTerminal pty;
  TerminalKeyboard& keyboard = keyboardOn(pty);
  EXPECT_EQ(keyboard.readKey(), "");
  EXPECT_EQ(keyboard.readKey(), "");
  pty.type("q\x1b[B");
  ASSERT_TRUE(waitForKeys(pty));
  EXPECT_EQ(keyboard.readKey(), "q");
  pty.type("\x1b");
  EXPECT_EQ(keyboard.readKey(), ext(80));
  ASSERT_TRUE(waitForKeys(pty));
  EXPECT_EQ(keyboard.readKey(), "\x1b");
  EXPECT_EQ(keyboard.readKey(), "");
  for (const char key : std::string("xyz")) {
    pty.type(std::string(1, key));
    ASSERT_TRUE(waitForKeys(pty));
    EXPECT_EQ(keyboard.readKey(), std::string(1, key));
    EXPECT_EQ(keyboard.readKey(), "");
  }
}

// More keys typed ahead than one read of the terminal takes: a signal came for them only
// once, before the first read, and every one of them still comes out, in order.
TEST_P(TerminalKeyboardTest, AllOfALongTypeAheadComesOut) {
  PseudoTerminal pty;
  std::string typed;
  for (int i = 0; i < 1000; ++i) {
    typed += static_cast<char>('a' + i % 26);
  }
  TerminalKeyboard& keyboard = keyboardOn(pty);
  EXPECT_EQ(keyboard.readKey(), "");
  pty.type(typed);
  ASSERT_TRUE(waitForKeys(pty));
  for (const char key : typed) {
    ASSERT_EQ(keyboard.readKey(), std::string(1, key));
  }
  EXPECT_EQ(keyboard.readKey(), "");
}

// The point of the signal: a read with no signal since the terminal last had nothing asks the
// system nothing. Bytes waiting on the descriptor show whether it was asked.
TEST(TerminalKeyboardSignalTest, WithoutASignalTheTerminalIsNotAsked) {
  PseudoTerminal pty;
  StopFlag stop;
  TerminalSession session(pty.terminal(), -1, stop);
  ASSERT_TRUE(session.inputSignals());
  const int fd = ::dup(pty.terminal());
  TerminalKeyboard keyboard(fd, true);
  EXPECT_EQ(keyboard.readKey(), "");
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "k", 1), 1);
  ASSERT_GE(::dup2(ends[0], fd), 0);  // the keyboard's descriptor now holds a key, unsignalled
  EXPECT_EQ(keyboard.readKey(), "");
  TerminalEvents::inputArrived();
  EXPECT_EQ(keyboard.readKey(), "k");
  EXPECT_EQ(keyboard.readKey(), "");
  ::close(fd);
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace ratiomon
