// The manual pages render without a single warning from groff, carry the sections an operator
// looks for, and quote the program's messages as the program writes them; their Windows form
// (the text in the release ZIP) does the same and names nothing that only Linux has.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run/checker_run.h"
#include "runtime/trap_messages.h"
#include "support/built_programs.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::ProgramRun;
using testing::TempDir;

// The program's full path from PATH, or empty when it is not installed.
std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (TempDir::exists(candidate)) {
      return candidate;
    }
  }
  return {};
}

struct Page {
  const char* file;
  std::vector<std::string> sections;
  std::vector<std::string> windowsSections;
  // Whether the page quotes the two trap messages, and whether its program keeps a console
  // window of its own open on what it showed (the nightly shows nothing: it files its output).
  bool quotesMessages = true;
  bool keepsItsWindow = true;
};

const Page kPages[] = {
    {"doc/ratiomon.1",
     {"NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "THE STATUS SCREEN", "KEYS", "EXIT STATUS",
      "DIAGNOSTICS", "SIGNALS", "CAVEATS", "SEE ALSO"},
     {"NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "THE STATUS SCREEN", "KEYS", "EXIT STATUS",
      "DIAGNOSTICS", "STOPPING A RUN", "CAVEATS", "SEE ALSO"}},
    {"doc/ratiomon-preview.1",
     {"NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "EXAMPLES", "CAVEATS", "SEE ALSO"},
     {"NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "EXAMPLES", "CAVEATS", "SEE ALSO"}},
    {"doc/ratiomon-nightly.1",
     {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLES", "SEE ALSO"},
     {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLES", "SEE ALSO"},
     false,
     false},
    {"doc/ratiomon-undo.1",
     {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLES", "CAVEATS",
      "SEE ALSO"},
     {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLES", "CAVEATS",
      "SEE ALSO"},
     false,
     false},
};

ProgramRun::Result groff(const std::string& groffPath, std::vector<std::string> arguments) {
  TempDir scratch;
  return ProgramRun{groffPath, std::move(arguments), scratch.path()}.run();
}

TEST(ManualPageTest, EveryPageRendersWithoutWarnings) {
  const std::string groffPath = findProgram("groff");
  if (groffPath.empty()) {
    GTEST_SKIP() << "groff is not installed";
  }
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.file);
    const auto result = groff(groffPath, {"-man", "-ww", "-z", testing::sourcePath(page.file)});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.errors, "");
  }
}

TEST(ManualPageTest, EveryPageHasItsSectionsAndTheMessagesAsWritten) {
  const std::string groffPath = findProgram("groff");
  if (groffPath.empty()) {
    GTEST_SKIP() << "groff is not installed";
  }
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.file);
    // Plain ASCII, no overstriking, so the text can be searched.
    const auto result =
        groff(groffPath, {"-man", "-Tascii", "-P-cbou", testing::sourcePath(page.file)});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    for (const std::string& section : page.sections) {
      EXPECT_NE(result.output.find("\n" + section + "\n"), std::string::npos)
          << "no section " << section;
    }
    for (const std::string_view message : {kConfigMissingMessage, kRunFailedMessage}) {
      EXPECT_EQ(result.output.find(message) != std::string::npos, page.quotesMessages) << message;
    }
  }
}

// Rendered as the ZIP renders it, with the register W at 1.
TEST(ManualPageTest, TheWindowsFormSpeaksOfWindowsOnly) {
  const std::string groffPath = findProgram("groff");
  if (groffPath.empty()) {
    GTEST_SKIP() << "groff is not installed";
  }
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.file);
    const auto result = groff(
        groffPath, {"-man", "-ww", "-Tascii", "-P-cbou", "-rW1", testing::sourcePath(page.file)});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    for (const std::string& section : page.windowsSections) {
      EXPECT_NE(result.output.find("\n" + section + "\n"), std::string::npos)
          << "no section " << section;
    }
    for (const std::string_view message : {kConfigMissingMessage, kRunFailedMessage}) {
      EXPECT_EQ(result.output.find(message) != std::string::npos, page.quotesMessages) << message;
    }
    for (const char* word : {"apt-get", "/dev/null", "cron", "unix2dos", "SIGTERM", "SIGINT",
                             "FIFO", "grep", "signal", "terminal"}) {
      EXPECT_EQ(result.output.find(word), std::string::npos) << word;
    }
    // --help is answered on every system; the Windows page names DOS's /? beside it, and the
    // status Windows gives a stopped program.
    for (const char* word : {"--help", "/?", "STATUS_CONTROL_C_EXIT"}) {
      EXPECT_NE(result.output.find(word), std::string::npos) << word;
    }
  }
}

// Both Windows programs keep a console window of their own open on what they showed, with the
// prompt the programs write; nothing on Linux waits, so the Linux pages never speak of it.
TEST(ManualPageTest, OnlyTheWindowsFormsQuoteTheClosingPrompt) {
  const std::string groffPath = findProgram("groff");
  if (groffPath.empty()) {
    GTEST_SKIP() << "groff is not installed";
  }
  for (const Page& page : kPages) {
    for (const bool windows : {false, true}) {
      SCOPED_TRACE(std::string(page.file) + (windows ? " for Windows" : " for Linux"));
      const auto result = groff(groffPath, {"-man", "-Tascii", "-P-cbou", windows ? "-rW1" : "-rW0",
                                            testing::sourcePath(page.file)});
      ASSERT_EQ(result.exitStatus, 0) << result.errors;
      // Filled text breaks lines between any two words.
      std::string text;
      for (const char c : result.output) {
        if (c == ' ' || c == '\n') {
          if (!text.empty() && text.back() != ' ') {
            text += ' ';
          }
        } else {
          text += c;
        }
      }
      EXPECT_EQ(text.find(testing::kClosingPrompt) != std::string::npos,
                windows && page.keepsItsWindow);
    }
  }
}

// Every run of blanks and line ends made one blank, and the manual page's pointers to its other
// sections, "(see X)" and "; see X)", left out: the guide points with links instead.
std::string comparableText(const std::string& text) {
  std::string flat;
  for (const char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      if (!flat.empty() && flat.back() != ' ') {
        flat += ' ';
      }
    } else {
      flat += c;
    }
  }
  for (std::size_t at = flat.find("see "); at != std::string::npos; at = flat.find("see ", at)) {
    const std::size_t close = flat.find(')', at);
    if (close == std::string::npos) {
      break;
    }
    if (at >= 1 && flat[at - 1] == '(') {
      const std::size_t from = at >= 2 && flat[at - 2] == ' ' ? at - 2 : at - 1;
      flat.erase(from, close + 1 - from);
      at = from;
    } else if (at >= 2 && flat.compare(at - 2, 2, "; ") == 0) {
      flat.erase(at - 2, close - (at - 2));
      at -= 2;
    } else {
      at += 4;
    }
  }
  return flat;
}

// The paragraph of each status in a page's EXIT STATUS section as groff renders it: a status
// stands at the left, its words indented beside it or below it.
std::vector<std::pair<std::string, std::string>> statusParagraphs(const std::string& rendered) {
  std::vector<std::pair<std::string, std::string>> paragraphs;
  const std::size_t from = rendered.find("\nEXIT STATUS\n");
  if (from == std::string::npos) {
    return paragraphs;
  }
  std::istringstream lines(rendered.substr(from + 13));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] != ' ') {
      break;  // the next section
    }
    if (line.size() > 7 && line.compare(0, 7, "       ") == 0 && line[7] != ' ') {
      const std::size_t gap = line.find("  ", 7);
      paragraphs.emplace_back(line.substr(7, gap == std::string::npos ? gap : gap - 7),
                              gap == std::string::npos ? "" : line.substr(gap));
    } else if (!paragraphs.empty()) {
      paragraphs.back().second += " " + line;
    }
  }
  return paragraphs;
}

struct StatusRow {
  std::string status;
  std::string words;
  bool linux;
  bool windows;
};

// The rows of one table of the guide's page of exit statuses, its heading given, each with the
// hosts it holds on and its words without the Markdown's marks.
std::vector<StatusRow> guideStatusRows(const std::string& heading) {
  std::vector<StatusRow> rows;
  const std::string guide = TempDir::read(testing::sourcePath("doc/exit-statuses.md"));
  const std::size_t from = guide.find(heading + "\n");
  EXPECT_NE(from, std::string::npos) << heading;
  if (from == std::string::npos) {
    return rows;
  }
  std::istringstream lines(guide.substr(from, guide.find("\n## ", from + 1) - from));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("| ", 0) != 0 || line.rfind("| status", 0) == 0) {
      continue;
    }
    const std::size_t bar = line.find(" | ");
    StatusRow row{line.substr(2, bar - 2), line.substr(bar + 3, line.size() - bar - 5), true, true};
    for (const auto& [label, linux] : {std::pair{"**Linux:** ", true}, {"**Windows:** ", false}}) {
      if (row.words.rfind(label, 0) == 0) {
        row.words.erase(0, std::string(label).size());
        row.linux = linux;
        row.windows = !linux;
      }
    }
    std::string plain;
    for (const char c : row.words) {
      if (c != '`') {
        plain += c;
      }
    }
    row.words = plain;
    rows.push_back(row);
  }
  return rows;
}

// A path's separator as either host writes it, so that logs/ and logs\ are one name.
std::string oneSeparator(std::string text) {
  for (char& c : text) {
    if (c == '\\') {
      c = '/';
    }
  }
  return text;
}

// Each clause of each row that holds on this host stands in the page's paragraph of its status.
void expectClausesOnThePage(const std::vector<StatusRow>& rows,
                            const std::vector<std::pair<std::string, std::string>>& paragraphs,
                            bool windows) {
  for (const StatusRow& row : rows) {
    if (!(windows ? row.windows : row.linux)) {
      continue;
    }
    SCOPED_TRACE("status " + row.status);
    std::string page;
    for (const auto& [status, words] : paragraphs) {
      if (status == row.status) {
        page = oneSeparator(comparableText(words));
      }
    }
    ASSERT_FALSE(page.empty()) << "the page has no status " << row.status;
    std::string words = oneSeparator(comparableText(row.words));
    if (!words.empty() && words.back() == '.') {
      words.pop_back();
    }
    std::size_t start = 0;
    while (start < words.size()) {
      const std::size_t end = words.find("; ", start);
      std::string clause = words.substr(start, end == std::string::npos ? end : end - start);
      if (clause.rfind("Also ", 0) == 0 || clause.rfind("also ", 0) == 0) {
        clause.erase(0, 5);
      }
      EXPECT_NE(page.find(clause), std::string::npos) << clause << "\n  is not in: " << page;
      start = end == std::string::npos ? words.size() : end + 2;
    }
  }
}

// Each table of the guide's page of exit statuses states its manual page's words: each clause
// of a row (between semicolons) stands in that status's paragraph of the page, rendered for each
// host the row holds on.
TEST(ManualPageTest, TheExitStatusesAreTheGuidesWordForWord) {
  const std::string groffPath = findProgram("groff");
  if (groffPath.empty()) {
    GTEST_SKIP() << "groff is not installed";
  }
  const std::pair<const char*, const char*> tables[] = {
      {"doc/ratiomon.1", "## ratiomon and ratiomon-preview"},
      {"doc/ratiomon-nightly.1", "## ratiomon-nightly"},
      {"doc/ratiomon-undo.1", "## ratiomon-undo"},
  };
  for (const auto& [file, heading] : tables) {
    SCOPED_TRACE(file);
    const std::vector<StatusRow> rows = guideStatusRows(heading);
    ASSERT_GE(rows.size(), 5u) << "the guide's table has too few rows";
    for (const bool windows : {false, true}) {
      SCOPED_TRACE(windows ? "for Windows" : "for Linux");
      const auto result = groff(
          groffPath, {"-man", "-Tascii", "-P-cbou", windows ? "-rW1" : "-rW0", "-rcR=1",
                      testing::sourcePath("packaging/windows-text.tr"), testing::sourcePath(file)});
      ASSERT_EQ(result.exitStatus, 0) << result.errors;
      expectClausesOnThePage(rows, statusParagraphs(result.output), windows);
    }
  }
}

}  // namespace
}  // namespace ratiomon
