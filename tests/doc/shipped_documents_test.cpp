// The shipped documents say the same thing where they speak of the same thing: each lists every
// change since 1.0.0 in its one section, each table of exit statuses names every warning and
// every failure, and the nightly job's lines they quote are the lines the recipe tests run (the
// crontab's line, the Task Scheduler line); the release files' READMEs are the guide for their
// hosts.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "runtime/program_version.h"
#include "support/built_programs.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::TempDir;

// The release files' READMEs are made from the guide by the build, in guide-texts/ of the build
// folder; every other document is the source tree's.
const std::string kGuideTexts = "guide-texts/";

std::string documentPath(const std::string& file) {
  if (file.rfind(kGuideTexts, 0) == 0) {
    return std::string(RATIOMON_GUIDE_TEXTS) + "/" + file.substr(kGuideTexts.size());
  }
  return testing::sourcePath(file);
}

// The file with every run of blanks and line ends (CR LF included) made one blank, so that a
// phrase is found wherever the text wraps it, and in a manual page the escapes of '-' and '\'
// undone.
std::string flatText(const std::string& file) {
  const std::string raw = TempDir::read(documentPath(file));
  const bool manualPage = file.size() > 2 && file.compare(file.size() - 2, 2, ".1") == 0;
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (manualPage && raw[i] == '\\' && i + 1 < raw.size() &&
        (raw[i + 1] == '-' || raw[i + 1] == 'e')) {
      text += raw[i + 1] == '-' ? '-' : '\\';
      ++i;
    } else if (raw[i] == '\r' || raw[i] == '\n' || raw[i] == ' ' || raw[i] == '\t') {
      if (text.empty() || text.back() != ' ') {
        text += ' ';
      }
    } else {
      text += raw[i];
    }
  }
  return text;
}

// The part of a document from `start` up to the first `end` after it; fails when either is
// missing.
std::string section(const std::string& file, const std::string& start, const std::string& end) {
  const std::string text = flatText(file);
  const std::size_t from = text.find(start);
  EXPECT_NE(from, std::string::npos) << file << " has no \"" << start << "\"";
  if (from == std::string::npos) {
    return {};
  }
  const std::size_t to = end.empty() ? std::string::npos : text.find(end, from + start.size());
  EXPECT_TRUE(end.empty() || to != std::string::npos) << file << " has no \"" << end << "\"";
  return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// What each list of the changes since 1.0.0 names.
struct Departure {
  const char* words;  // what each document's item says
  bool posixOnly;
};
const Departure kDepartures[] = {
    {"xit status", false},
    {"--help", false},
    {"byte order mark", false},
    {"UTF-16", false},
    {"issing user file", false},
    {"cut short", false},
    {"no lock", false},
    {"RATIOUNF.LOG", false},
    {"redirected", false},
    {"Explorer", false},
    {"by root", true},
    {"two names", false},
    {"planted", false},
    {"reparse point", false},
    {"thousands separator", false},
    {"whole number of records", false},
    {"RATIOMON.JNL", false},   // the journal, its mend and its refusals
    {"4,096 records", false},  // the reading ahead, and the board's race it widens
};

// What each table of exit statuses names, every warning and failure.
const char* const kExitStatusEntries[] = {
    "created empty",              // a missing user file (3)
    "no digit",                   // a number line read as 0 (3)
    "thousands separator",        // a number line cut at its separator (3)
    "defeats the rules",          // levels in the wrong order (3)
    "no record can hold",         // a level a record's field cannot take (3)
    "whole number of records",    // a user file with a tail (3)
    "cut short",                  // a record cut short under the walk (3)
    "smaller than the screen",    // the terminal or console (3)
    "RATIOUNF.LOG",               // a killed run's log kept (3)
    "without locks",              // a log on a file system without locks (3)
    "RATIOMND.LOG",               // an unfinished journal mended first (3)
    "another run in the folder",  // a second run refused by the log's lock (1)
    "two names",                  // one file under two names (1)
    "later journal format",       // an unfinished journal it may not mend (1)
    "argument",                   // an argument it does not take (2)
    "--help",                     // (0)
};

struct Document {
  const char* file;
  const char* start;  // where the section begins
  const char* end;    // where the next one begins; empty: the end of the file
  bool speaksOfPosix;
};

TEST(ShippedDocumentsTest, EachListsEveryChangeSinceTheFirstRelease) {
  const Document documents[] = {
      {"doc/changes.md", "# Changes since 1.0.0", "", true},
      // Every release's items after the first release's own, which the Debian changelog is
      // made of too.
      {"CHANGELOG.md", "## [", "## [1.0.0]", true},
  };
  for (const Document& document : documents) {
    SCOPED_TRACE(document.file);
    const std::string list = section(document.file, document.start, document.end);
    for (const Departure& departure : kDepartures) {
      if (departure.posixOnly && !document.speaksOfPosix) {
        continue;
      }
      EXPECT_NE(list.find(departure.words), std::string::npos) << departure.words;
    }
  }
}

TEST(ShippedDocumentsTest, EachTableOfExitStatusesNamesEveryWarningAndFailure) {
  const Document documents[] = {
      {"doc/exit-statuses.md", "# Exit statuses", "## ratiomon-nightly", true},
      {"doc/ratiomon.1", ".SH \"EXIT STATUS\"", ".SH DIAGNOSTICS", true},
  };
  for (const Document& document : documents) {
    SCOPED_TRACE(document.file);
    const std::string table = section(document.file, document.start, document.end);
    for (const char* entry : kExitStatusEntries) {
      EXPECT_NE(table.find(entry), std::string::npos) << entry;
    }
    EXPECT_EQ(table.find("by root") != std::string::npos, document.speaksOfPosix)
        << "a run by root where another user could plant is refused on POSIX only";
  }
}

// A user file on a drive Windows does not have cannot be created, so the run fails
// (FirstNightTest runs it): the sentence of each document that names such a path gives that
// failure's status, not the warning's of a user file created empty.
TEST(ShippedDocumentsTest, AUserFileOnAMissingDriveIsAFailureInEachDocument) {
  struct Statement {
    const char* file;
    const char* status;
  };
  const Statement statements[] = {
      {"doc/configuration.md", "(status 1)"},
  };
  const std::string path = "Q:\\BBS\\USERS.DAT";
  for (const Statement& statement : statements) {
    SCOPED_TRACE(statement.file);
    const std::string text = flatText(statement.file);
    const std::size_t at = text.find(path);
    ASSERT_NE(at, std::string::npos);
    const std::size_t before = text.rfind(". ", at);
    const std::size_t start = before == std::string::npos ? 0 : before + 2;
    const std::string sentence = text.substr(start, text.find(". ", at) - start);
    EXPECT_NE(sentence.find(statement.status), std::string::npos) << sentence;
    EXPECT_EQ(sentence.find("3"), std::string::npos) << sentence;
    EXPECT_EQ(text.find(path, at + path.size()), std::string::npos) << "named once";
  }
}

// The line `cmake/nightly-recipes` takes from the crontab and runs.
std::string crontabLine() {
  const std::string raw = TempDir::read(testing::sourcePath("packaging/examples/crontab"));
  std::size_t from = 0;
  while (from < raw.size()) {
    const std::size_t to = raw.find('\n', from);
    const std::string line =
        raw.substr(from, to == std::string::npos ? std::string::npos : to - from);
    if (!line.empty() && line[0] != '#') {
      return line;
    }
    from = to == std::string::npos ? raw.size() : to + 1;
  }
  return {};
}

// The command between `/tr "` and its closing quote.
std::string taskCommand(const std::string& file) {
  const std::string text = flatText(file);
  const std::size_t from = text.find("/tr \"");
  EXPECT_NE(from, std::string::npos) << file << " has no schtasks /tr";
  if (from == std::string::npos) {
    return {};
  }
  const std::size_t start = from + 5;
  return text.substr(start, text.find('"', start) - start);
}

TEST(ShippedDocumentsTest, TheNightlyLinesQuotedAreTheOnesTheRecipeTestsRun) {
  const std::string cron = crontabLine();
  ASSERT_NE(cron.find("ratiomon-nightly"), std::string::npos) << cron;
  for (const char* file : {"doc/scheduling.md", "doc/ratiomon.1", "doc/ratiomon-nightly.1"}) {
    EXPECT_NE(flatText(file).find(cron), std::string::npos) << file << " quotes another cron line";
  }
  // cron's PATH is /usr/bin:/bin, where the Debian package puts the program: the line calls it
  // by name.
  EXPECT_NE(cron.find(" ratiomon-nightly /srv/bbs"), std::string::npos) << cron;
  const std::string task = taskCommand("doc/windows.md");
  ASSERT_NE(task.find("ratiomon-nightly.exe"), std::string::npos) << task;
  for (const char* file : {"doc/ratiomon.1", "doc/ratiomon-nightly.1"}) {
    EXPECT_EQ(taskCommand(file), task) << file;
  }
}

// The READMEs of the release files are the guide, each for its host, as the build makes them
// (packaging/guide-texts.cmake): each keeps what the guide says of its host, the exit statuses,
// the changes since 1.0.0, the recipes and the undo of a filed night in that host's form, and
// none of what holds on the other host only.
TEST(ShippedDocumentsTest, TheReleaseReadmesAreTheGuideForEachHost) {
  struct Readme {
    const char* file;
    const char* title;  // its first line, but for the version
    bool speaksOfPosix;
    const char* undo;        // the line that takes a filed night back
    const char* otherHosts;  // a word of a part the guide gives the other host only
  };
  const Readme readmes[] = {
      {"guide-texts/README", "ratiomon ", true, "ratiomon-undo logs/2027-01-03.JNL", "-1073741510"},
      {"guide-texts/README.txt", "RATIOMON ", false, "ratiomon-undo logs\\2027-01-03.JNL",
       "128 + n"},
  };
  for (const Readme& readme : readmes) {
    SCOPED_TRACE(readme.file);
    const std::string raw = TempDir::read(documentPath(readme.file));
    const std::string text = flatText(readme.file);
    const std::string title = std::string(readme.title) + kProgramVersion + " for " +
                              (readme.speaksOfPosix ? "Linux" : "Windows");
    EXPECT_NE(raw.substr(0, raw.find('\n')).find(title), std::string::npos) << title;
    // Plain text: the page's marks are gone, the labels of one host's paragraphs with them.
    for (const char* mark : {"<!--", "**", "]("}) {
      EXPECT_EQ(text.find(mark), std::string::npos) << mark;
    }
    for (const char* label : {"\nLinux: ", "\nWindows: "}) {
      EXPECT_EQ(raw.find(label), std::string::npos) << label;
    }
    EXPECT_EQ(text.find(readme.otherHosts), std::string::npos) << readme.otherHosts;
    const std::string changes = section(readme.file, "Changes since 1.0.0 =", "");
    for (const Departure& departure : kDepartures) {
      EXPECT_EQ(changes.find(departure.words) != std::string::npos,
                readme.speaksOfPosix || !departure.posixOnly)
          << departure.words;
    }
    const std::string table = section(readme.file, "Exit statuses =", "ratiomon-nightly -");
    for (const char* entry : kExitStatusEntries) {
      EXPECT_NE(table.find(entry), std::string::npos) << entry;
    }
    EXPECT_EQ(table.find("by root") != std::string::npos, readme.speaksOfPosix);
    EXPECT_NE(text.find(readme.undo), std::string::npos) << readme.undo;
  }
  EXPECT_NE(flatText("guide-texts/README").find(crontabLine()), std::string::npos);
  EXPECT_EQ(taskCommand("guide-texts/README.txt"), taskCommand("doc/windows.md"));
  // The Windows text's sentence of a missing drive gives the failure's status, as the guide's.
  const std::string windows = flatText("guide-texts/README.txt");
  const std::size_t drive = windows.find("Q:\\BBS\\USERS.DAT");
  ASSERT_NE(drive, std::string::npos);
  EXPECT_NE(windows.substr(drive, windows.find(". ", drive) - drive).find("(status 1)"),
            std::string::npos);
  // Every line of the ZIP's text ends in CR LF and fits an 80-column console window.
  const std::string zipText = TempDir::read(documentPath("guide-texts/README.txt"));
  std::size_t from = 0;
  while (from < zipText.size()) {
    const std::size_t end = zipText.find('\n', from);
    ASSERT_NE(end, std::string::npos) << "a last line without its line end";
    ASSERT_GT(end, from) << "a line feed alone at " << from;
    EXPECT_EQ(zipText[end - 1], '\r') << "a line feed alone at " << end;
    std::string line = zipText.substr(from, end - 1 - from);
    if (from == 0 && line.rfind("\xEF\xBB\xBF", 0) == 0) {
      line.erase(0, 3);
    }
    std::size_t columns = 0;
    for (const char c : line) {
      columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    EXPECT_LE(columns, 79u) << line;
    from = end + 1;
  }
}

// Every night that walks files its journal as logs/DATE.JNL, the night's undo: each document
// that tells of the nightly gives the one line that takes such a night back, in its system's
// form, and its example of a night's line names the journal.
TEST(ShippedDocumentsTest, EachTellsHowToTakeAFiledNightBack) {
  struct Mention {
    const char* file;
    const char* words;  // the document holds them
  };
  const Mention mentions[] = {
      {"doc/undo.md", "ratiomon-undo logs/2027-01-03.JNL"},
      {"doc/undo.md", "ratiomon-undo logs\\2027-01-03.JNL"},
      {"doc/ratiomon-nightly.1", "ratiomon-undo logs/2027-01-03.JNL"},
      {"doc/ratiomon-undo.1", "ratiomon-undo logs/2027-01-03.JNL"},
      {"doc/ratiomon-nightly.1", "ratiomon-undo logs\\2027-01-03.JNL"},
      {"doc/ratiomon-undo.1", "ratiomon-undo logs\\2027-01-03.JNL"},
  };
  for (const Mention& mention : mentions) {
    EXPECT_NE(flatText(mention.file).find(mention.words), std::string::npos)
        << mention.file << " has no " << mention.words;
  }
  const Mention lines[] = {
      {"doc/scheduling.md", "logs/2027-01-03.OUT, logs/2027-01-03.JNL"},
      {"doc/ratiomon-nightly.1", "logs\\*(SL2027-01-03.OUT, logs\\*(SL2027-01-03.JNL"},
  };
  for (const Mention& line : lines) {
    EXPECT_NE(flatText(line.file).find(line.words), std::string::npos)
        << line.file << "'s night's line names no journal";
  }
}

// The anchor a Markdown heading gets on the project's web pages: its words in lower case, each
// blank a hyphen, every other character that is no letter, digit, hyphen or underscore dropped.
std::string headingAnchor(const std::string& heading) {
  std::string anchor;
  for (const char c : heading) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_') {
      anchor += static_cast<char>(std::tolower(byte));
    } else if (c == ' ') {
      anchor += '-';
    }
  }
  return anchor;
}

// The anchors of every heading of a Markdown file.
std::set<std::string> anchorsOf(const std::string& text) {
  std::set<std::string> anchors;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find('\n', from);
    if (to == std::string::npos) {
      to = text.size();
    }
    const std::string line = text.substr(from, to - from);
    const std::size_t words = line.find_first_not_of('#');
    if (words > 0 && words != std::string::npos && line[words] == ' ') {
      anchors.insert(headingAnchor(line.substr(words + 1)));
    }
    from = to + 1;
  }
  return anchors;
}

// A reader follows the README into the guide and from page to page: every link between the
// documents leads to a file that is there, and one with an anchor to a heading of that file.
TEST(ShippedDocumentsTest, EveryLinkBetweenTheDocumentsLeadsToAFileAndAHeading) {
  namespace fs = std::filesystem;
  std::vector<std::string> documents = {"README.md", "ARCHITECTURE.md", "bench/README.md"};
  for (const auto& entry : fs::directory_iterator(testing::sourcePath("doc"))) {
    if (entry.path().extension() == ".md") {
      documents.push_back("doc/" + entry.path().filename().string());
    }
  }
  ASSERT_GT(documents.size(), 3u) << "the guide has no page";
  const std::regex link(R"(\]\(([^)\s]+)\))");
  for (const std::string& document : documents) {
    SCOPED_TRACE(document);
    const std::string text = TempDir::read(testing::sourcePath(document));
    const fs::path folder = fs::path(document).parent_path();
    for (auto match = std::sregex_iterator(text.begin(), text.end(), link);
         match != std::sregex_iterator(); ++match) {
      const std::string target = (*match)[1].str();
      if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0) {
        continue;
      }
      const std::size_t hash = target.find('#');
      const std::string file = target.substr(0, hash);
      const std::string relative =
          file.empty() ? document : (folder / file).lexically_normal().generic_string();
      // The tarballs carry doc/ alone: a page of the guide links to nothing outside it.
      if (document.rfind("doc/", 0) == 0) {
        EXPECT_EQ(relative.rfind("doc/", 0), 0u) << target << " leads out of doc/";
      }
      const std::string path = testing::sourcePath(relative);
      if (!fs::exists(path)) {
        ADD_FAILURE() << target << ": there is no " << relative;
        continue;
      }
      if (hash != std::string::npos) {
        EXPECT_EQ(anchorsOf(TempDir::read(path)).count(target.substr(hash + 1)), 1u)
            << target << ": " << relative << " has no such heading";
      }
    }
  }
}

}  // namespace
}  // namespace ratiomon
