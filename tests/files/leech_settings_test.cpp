/*
 * Runs loadSettings over in-memory files and compares what it returns, what it throws and what it
 * leaves in the trace. A configuration is six lines, two texts and then four numbers, and the
 * helpers at the top build such files with a chosen line end. Every test loops over a table, and
 * each case gets its own MemoryInputFile, since a load consumes the bytes it reads. A refused file
 * shows as a thrown Failure, so the loads sit inside try blocks.
 */
#include "files/leech_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "files/config_line_reader.h"
#include "runtime/failure.h"
#include "support/memory_file_system.h"

namespace ratiomon {
namespace {

using namespace std::string_literals;
using testing::MemoryInputFile;

// Puts lineEnd behind the last line too, so a file without a final line end has to be built by
// leaving out that line and appending its text by hand.
std::string joined(const std::vector<std::string>& lines, const std::string& lineEnd) {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line + lineEnd;
  }
  return bytes;
}

const std::vector<std::string> kExampleLines = {
    "D:\\BOARD\\USERS.DAT", "UPLOAD TO RAISE YOUR ACCESS", "10", "10", "20", "50"};

// The example file with its lines 3 to 6 replaced.
std::string withNumbers(const std::string& line3, const std::string& line4,
                        const std::string& line5, const std::string& line6) {
  return joined({kExampleLines[0], kExampleLines[1], line3, line4, line5, line6}, "\r\n");
}

struct LoadCase {
  const char* name;
  std::string bytes;
  std::optional<LeechSettings> settings;  // empty when the load fails
  FailureKind failure = FailureKind::illegalFunctionCall;
};

LeechSettings settings(std::string path, std::string note, float minDownloads, float leechLevel,
                       float restoreLevel, float exemptLevel) {
  return {std::move(path), std::move(note), minDownloads, leechLevel, restoreLevel, exemptLevel};
}

const LeechSettings kExample =
    settings("D:\\BOARD\\USERS.DAT", "UPLOAD TO RAISE YOUR ACCESS", 10, 10, 20, 50);

TEST(LeechSettingsTest, LoadsTheSixLines) {
  // Round brackets matter here: with braces the 50 would be taken as a character, and the string
  // would be the two characters "2N".
  const std::string fiftyBytes(50, 'N');
  const std::vector<LoadCase> cases = {
      {"CR LF", joined(kExampleLines, "\r\n"), kExample},
      {"CR alone", joined(kExampleLines, "\r"), kExample},
      {"no line end on line 6",
       joined({kExampleLines.begin(), kExampleLines.end() - 1}, "\r\n") + "50", kExample},
      {"LF alone", joined(kExampleLines, "\n"), {}, FailureKind::inputPastEnd},
      {"five lines", joined({"P", "N", "1", "2", "3"}, "\r\n"), {}, FailureKind::inputPastEnd},
      {"0x1A after line 6", joined(kExampleLines, "\r\n") + "\x1A", kExample},
      {"0x1A right behind line 6",
       withNumbers("10", "10", "20",
                   "50\x1A"
                   "99"),
       kExample},
      {"0x1A inside line 6",
       withNumbers("10", "10", "20",
                   "5\x1A"
                   "0"),
       settings(kExample.userFilePath, kExample.leechNote, 10, 10, 20, 5)},
      {"0x1A before line 6",
       withNumbers("10", "10", "20",
                   "\x1A"
                   "50"),
       {},
       FailureKind::inputPastEnd},
      {"0x00 dropped", withNumbers("1\0"s + "0", "10", "\0"s + "20", "50"), kExample},
      {"text lines kept as read", joined({"USERS.DAT  ", "", "", "", "", ""}, "\r\n"),
       settings("USERS.DAT  ", "", 0, 0, 0, 0)},
      {"long note kept whole", joined({"P", fiftyBytes, "1", "2", "3", "4"}, "\r\n"),
       settings("P", fiftyBytes, 1, 2, 3, 4)},
      {"number lines", withNumbers("10 DOWNLOADS", " 1 0 ", "1.5", "\t25"),
       settings(kExample.userFilePath, kExample.leechNote, 10, 10, 1.5f, 25)},
      {"negative and tiny values", withNumbers("-1", "1E-50", "1E-40", "&HFFFF"),
       settings(kExample.userFilePath, kExample.leechNote, -1, 0, 1E-40f, -1)},
      {"beyond single precision",
       withNumbers("10", "3.5E38", "20", "50"),
       {},
       FailureKind::overflow},
      {"beyond double precision",
       withNumbers("10", "10", "1E400", "50"),
       {},
       FailureKind::overflow},
      {"unmet suffix", withNumbers("10", "10", "20", "12.0%"), {}, FailureKind::typeMismatch},
      {"line too long",
       joined({"P", std::string(32767, 'N'), "1", "2", "3", "4"}, "\r\n"),
       {},
       FailureKind::lineTooLong},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryInputFile file(c.bytes);
    try {
      const LeechSettings loaded = loadSettings(file);
      // Guards the dereferences below; a failed ASSERT also leaves the test function, so the cases
      // after this one do not run.
      ASSERT_TRUE(c.settings.has_value()) << "loaded";
      EXPECT_EQ(loaded.userFilePath, c.settings->userFilePath);
      EXPECT_EQ(loaded.leechNote, c.settings->leechNote);
      // The numbers are compared exactly as floats. "1E-40" is still a nonzero float below the
      // normal range, "1E-50" is too small for a float and loads as 0, and "3.5E38" fits a double
      // but exceeds the largest float, about 3.4E38, so it overflows.
      EXPECT_EQ(loaded.minDownloads, c.settings->minDownloads);
      EXPECT_EQ(loaded.leechLevel, c.settings->leechLevel);
      EXPECT_EQ(loaded.restoreLevel, c.settings->restoreLevel);
      EXPECT_EQ(loaded.exemptLevel, c.settings->exemptLevel);
    } catch (const Failure& failure) {
      EXPECT_FALSE(c.settings.has_value()) << failure.text();
      EXPECT_EQ(failure.kind(), c.failure) << failure.text();
    }
  }
}

// The trace names the line a load stopped at and keeps the lines as read, the one that could
// not be converted included: what a sysop is told about a configuration comes from it.
TEST(LeechSettingsTest, TheTraceFollowsTheLoadUpToItsFault) {
  struct Case {
    const char* name;
    std::string bytes;
    int taken;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"all six", joined(kExampleLines, "\r\n"), 6, kExampleLines},
      {"LF alone: line 1 is the whole file",
       joined(kExampleLines, "\n"),
       1,
       {joined(kExampleLines, "\n")}},
      {"five lines", joined({"P", "N", "1", "2", "3"}, "\r\n"), 5, {"P", "N", "1", "2", "3"}},
      {"line 5 beyond double precision",
       withNumbers("10", "10", "1E400", "50"),
       4,
       {kExampleLines[0], kExampleLines[1], "10", "10", "1E400"}},
      {"line 1 too long", std::string(32767, 'P'), 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryInputFile file(c.bytes);
    SettingsTrace trace;
    trace.taken = 99;  // whatever it held before, the load starts it afresh
    try {
      loadSettings(file, &trace);
    } catch (const Failure&) {
    }
    EXPECT_EQ(trace.taken, c.taken);
    // Runs over the trace's own slots, not the expected lines, so a slot behind the last line read
    // has to be empty.
    for (std::size_t line = 0; line < trace.lines.size(); ++line) {
      EXPECT_EQ(trace.lines[line], line < c.lines.size() ? c.lines[line] : "") << line + 1;
    }
  }
}

// Reading stops at line 6, or at the first line that fails, whatever follows.
TEST(LeechSettingsTest, ReadsNoFurtherThanItMust) {
  const std::string lines1To6 = joined(kExampleLines, "\r\n");
  const std::string failingLine3 = "P\r\nN\r\n1E400\r\n";
  struct Case {
    std::string bytes;
    bool loads;
    std::size_t consumed;
  };
  const std::vector<Case> cases = {
      {lines1To6 + "1E400\r\n" + std::string(40000, 'x'), true, lines1To6.size()},
      {failingLine3 + "10\r\n20\r\n50\r\n", false, failingLine3.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 40));
    MemoryInputFile file(c.bytes);
    bool loaded = true;
    try {
      loadSettings(file);
    } catch (const Failure&) {
      loaded = false;
    }
    EXPECT_EQ(loaded, c.loads);
    EXPECT_EQ(file.consumed(), c.consumed);
  }
}

// Notepad's "UTF-8 with BOM" loads as the same file without the mark, which the trace keeps;
// a UTF-16 file is refused before line 1, whatever it holds.
TEST(LeechSettingsTest, SkipsAUtf8MarkAndRefusesUtf16) {
  using Mark = SettingsTrace::Mark;
  // The example file as Notepad saves it as UTF-16: each byte followed or led by a 0.
  auto utf16 = [](std::string_view mark, const std::string& text, bool bigEndian) {
    std::string bytes(mark);
    for (const char c : text) {
      // The braces build a two-character string that keeps the zero: 'D' becomes 44 00 in
      // little-endian order and 00 44 in big-endian. This is right only for ASCII text, which the
      // example is.
      bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return bytes;
  };
  const std::string example = joined(kExampleLines, "\r\n");
  struct Case {
    const char* name;
    std::string bytes;
    Mark mark;
    bool loads;
  };
  const std::vector<Case> cases = {
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + example, Mark::utf8, true},
      {"ANSI", example, Mark::none, true},
      {"UTF-16 LE", utf16("\xFF\xFE", example, false), Mark::utf16LittleEndian, false},
      {"UTF-16 BE", utf16("\xFE\xFF", example, true), Mark::utf16BigEndian, false},
      {"a UTF-16 mark alone", "\xFF\xFE", Mark::utf16LittleEndian, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryInputFile file(c.bytes);
    SettingsTrace trace;
    try {
      const LeechSettings loaded = loadSettings(file, &trace);
      EXPECT_TRUE(c.loads);
      EXPECT_EQ(loaded.userFilePath, kExampleLines[0]);
      EXPECT_EQ(loaded.exemptLevel, 50);
      EXPECT_EQ(trace.taken, SettingsTrace::kLines);
    } catch (const Failure& failure) {
      EXPECT_FALSE(c.loads) << failure.text();
      EXPECT_EQ(failure.kind(), FailureKind::illegalFunctionCall);
      EXPECT_EQ(failure.reason(), kUtf16Text);
      EXPECT_EQ(trace.taken, 0);
      EXPECT_EQ(trace.lines[0], "");
      EXPECT_EQ(file.consumed(), 2u) << "nothing read behind the mark";
    }
    // Stands behind the try block so that it also covers refused files: the mark has to be in the
    // trace before the load throws.
    EXPECT_EQ(trace.mark, c.mark);
  }
}

}  // namespace
}  // namespace ratiomon
