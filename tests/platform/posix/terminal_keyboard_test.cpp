#include "platform/posix/terminal_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(TerminalKeyboardTest, TakesOneKeyPerReadInTheOrderTyped) {
  for (const Case& c : kCases) {
    PseudoTerminal pty;
    pty.makeNonCanonical();
    for (const std::string& bytes : c.typed) {
      pty.type(bytes);
    }
    if (!c.typed.empty()) {
      ASSERT_TRUE(pty.waitForInput()) << c.name;
    }
    TerminalKeyboard keyboard(pty.terminal());
    for (const std::string& key : c.keys) {
      EXPECT_EQ(keyboard.readKey(), key) << c.name;
    }
    EXPECT_EQ(keyboard.readKey(), "") << c.name;
    EXPECT_EQ(keyboard.readKey(), "") << c.name;
  }
}

TEST(TerminalKeyboardTest, KeysTypedLaterAreTakenLater) {
  PseudoTerminal pty;
  pty.makeNonCanonical();
  TerminalKeyboard keyboard(pty.terminal());
  EXPECT_EQ(keyboard.readKey(), "");
  pty.type("q\x1b[B");
  ASSERT_TRUE(pty.waitForInput());
  EXPECT_EQ(keyboard.readKey(), "q");
  pty.type("\x1b");
  EXPECT_EQ(keyboard.readKey(), ext(80));
  ASSERT_TRUE(pty.waitForInput());
  EXPECT_EQ(keyboard.readKey(), "\x1b");
  EXPECT_EQ(keyboard.readKey(), "");
}

}  // namespace
}  // namespace ratiomon
