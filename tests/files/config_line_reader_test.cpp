#include "files/config_line_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/failure.h"
#include "support/memory_file_system.h"

namespace ratiomon {
namespace {

using namespace std::string_literals;
using testing::MemoryInputFile;

// Every line a file yields until the read that fails, and that failure.
struct Lines {
  std::vector<std::string> lines;
  FailureKind failure = FailureKind::illegalFunctionCall;
};

Lines readAll(const std::string& bytes) {
  MemoryInputFile file(bytes);
  ConfigLineReader reader(file);
  Lines result;
  for (;;) {
    try {
      result.lines.push_back(reader.readConfigLine());
    } catch (const Failure& failure) {
      result.failure = failure.kind();
      return result;
    }
  }
}

struct LinesCase {
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(ConfigLineReaderTest, SplitsLinesAndFailsPastTheEnd) {
  const std::vector<LinesCase> cases = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\nB\n", {"A\nB\n"}},  // line feeds alone make one line
      {"A\r\nB", {"A", "B"}},  // a last line needs no line end
      {"", {}},
      {"\r\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"A\r\rB", {"A", "", "B"}},  // the byte after a CR begins the next line
      {"A\r\n\nB\r", {"A", "\nB"}},
      {"A\n\rB\r\nC", {"A\n\rB", "C"}},  // a CR after a line feed is text
      {"\n\n\r\rX", {"\n\n\r", "X"}},
      {" A \t\"q\",\xff \r\n", {" A \t\"q\",\xff "}},
      // 0x1A ends the file where it stands.
      {"A\r\nB\x1A\r\nC", {"A", "B"}},
      {"A\r\n\x1A", {"A"}},
      {"A\r\x1A\nB", {"A"}},
      {"\x1A", {}},
      // 0x00 never reaches a line but is a byte of the file.
      {"A\0B\r\n"s, {"AB"}},
      {"\0\r\n"s, {""}},
      {"A\r\n\0"s, {"A", ""}},
      {"\0\x1A"s, {""}},
      {"A\n\0\rB"s, {"A\n", "B"}},  // the CR follows the 0x00, not the line feed
      {"A\r\0\nB"s, {"A", "\nB"}},  // only a line feed right after the CR is taken with it
  };
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    const Lines read = readAll(c.bytes);
    EXPECT_EQ(read.lines, c.lines);
    EXPECT_EQ(read.failure, FailureKind::inputPastEnd);
  }
}

TEST(ConfigLineReaderTest, ReadsNothingBehindTheEndMark) {
  MemoryInputFile file(
      "A\r\nB\x1A"
      "CD\r\n");
  ConfigLineReader reader(file);
  EXPECT_EQ(reader.readConfigLine(), "A");
  EXPECT_EQ(reader.readConfigLine(), "B");
  EXPECT_THROW(reader.readConfigLine(), Failure);
  EXPECT_EQ(file.consumed(), 5u);
}

TEST(ConfigLineReaderTest, LooksOneByteBeyondACarriageReturn) {
  MemoryInputFile file("A\rB\r\nC");
  ConfigLineReader reader(file);
  EXPECT_EQ(reader.readConfigLine(), "A");
  EXPECT_EQ(file.consumed(), 3u);
  EXPECT_EQ(reader.readConfigLine(), "B");
  EXPECT_EQ(file.consumed(), 5u);
}

TEST(ConfigLineReaderTest, TakesLinesUpTo32766Bytes) {
  struct Case {
    std::string bytes;
    std::optional<std::string> line;  // none: too long
    bool onlyNulBytes = false;
  };
  const std::string full(32766, 'x');
  const std::vector<Case> cases = {
      {full + "\r\n", full},
      {full, full},
      // Dropped 0x00 bytes count towards the bound, so that a stream of them ends too.
      {std::string(32765, 'x') + "\0\r"s, std::string(32765, 'x')},
      {std::string(32766, '\0') + "\r\n", ""},
      {full + "\0\0\r"s, std::nullopt},
      {std::string(32767, 'x') + "\r\n", std::nullopt},
      {std::string(32767, 'x'), std::nullopt},
      {std::string(32766, '\n') + "\r", std::nullopt},  // the CR is text after line feeds
      {std::string(32767, '\0'), std::nullopt, true},
      {std::string(40000, '\0') + "\r\n", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    MemoryInputFile file(c.bytes);
    ConfigLineReader reader(file);
    if (c.line) {
      EXPECT_EQ(reader.readConfigLine(), *c.line);
    } else {
      try {
        reader.readConfigLine();
        ADD_FAILURE() << "line taken";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::lineTooLong);
        EXPECT_EQ(failure.reason() == kOnlyNulBytes, c.onlyNulBytes) << failure.reason();
      }
      EXPECT_LE(file.consumed(), kLongestConfigLine + 1) << "read no further than the bound";
    }
  }
}

// An editor's mark at the start is taken, and only a whole mark; any other start is left to
// the lines exactly as it came, 0x1A and 0x00 included.
TEST(ConfigLineReaderTest, TakesAByteOrderMarkAtTheStartOnly) {
  using Mark = SettingsTrace::Mark;
  struct Case {
    std::string bytes;
    Mark mark;
    std::vector<std::string> lines;
    std::size_t consumedByMark;
  };
  const std::vector<Case> cases = {
      {"\xEF\xBB\xBFUSERS.DAT\r\nN\r\n", Mark::utf8, {"USERS.DAT", "N"}, 3},
      {"\xEF\xBB\xBF", Mark::utf8, {}, 3},
      {"\xEF\xBB\xBF\xEF\xBB\xBF"
       "A\r\n",
       Mark::utf8,
       {"\xEF\xBB\xBF"
        "A"},
       3},  // one mark only
      {"\xFF\xFEU\0S\0\r\0\n\0"s, Mark::utf16LittleEndian, {"US", "\n"}, 2},
      {"\xFE\xFF\0U\0S"s, Mark::utf16BigEndian, {"US"}, 2},
      {"USERS.DAT\r\n", Mark::none, {"USERS.DAT"}, 1},
      {"\xEF\xBB"
       "A\r\n",
       Mark::none,
       {"\xEF\xBB"
        "A"},
       3},
      {"\xEF\xBB", Mark::none, {"\xEF\xBB"}, 2},
      {"\xEF\x1A\xBB\xBF", Mark::none, {"\xEF"}, 2},  // 0x1A ends the file inside a mark
      {"\xEF\0\xBB\xBF"s, Mark::none, {"\xEF\xBB\xBF"}, 2},
      {"\xFF\r\nA", Mark::none, {"\xFF", "A"}, 2},
      {"\xFE\xFE", Mark::none, {"\xFE\xFE"}, 2},
      {"\rA", Mark::none, {"", "A"}, 1},
      {"A\xEF\xBB\xBF\r\n", Mark::none, {"A\xEF\xBB\xBF"}, 1},
      {"", Mark::none, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    MemoryInputFile file(c.bytes);
    ConfigLineReader reader(file);
    EXPECT_EQ(reader.takeMark(), c.mark);
    EXPECT_EQ(file.consumed(), c.consumedByMark) << "no byte taken beyond the mark looked for";
    std::vector<std::string> lines;
    for (;;) {
      try {
        lines.push_back(reader.readConfigLine());
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::inputPastEnd);
        break;
      }
    }
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
}  // namespace ratiomon
