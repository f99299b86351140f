// The manual pages render without a single warning from groff, carry the sections an operator
// looks for, and quote the program's messages as the program writes them; their Windows form
// (the text in the release ZIP) does the same and names nothing that only Linux has.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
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

}  // namespace
}  // namespace ratiomon
