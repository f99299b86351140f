// The shipped documents say the same thing where they speak of the same thing: each lists every
// change since 1.0.0 in its one section, each table of exit statuses names every warning and
// every failure, and the nightly job's lines they quote are the lines the recipe tests run (the
// crontab's line, the Task Scheduler line); every file and path the manual pages name is the
// guide's, spelled the same; the release files' READMEs are the guide for their hosts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/program_version.h"
#include "support/built_programs.h"
#include "support/install_lock.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::InstallLock;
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

// A manual page's text as a reader of one host sees it, line by line, for the names in it: the
// escapes of '-', '\' and the quotes undone, the folder separator's string given `separator`,
// the font changes and the marks of no hyphenation dropped, and the words of a macro that
// alternates fonts (.BR and the like) joined, as troff prints them.
std::string manualPageText(const std::string& file, const std::string& separator) {
  const std::string raw = TempDir::read(testing::sourcePath(file));
  const std::pair<std::string, std::string> escapes[] = {
      {"\\*(SL", separator}, {"\\-", "-"}, {"\\e", "\\"}, {"\\(aq", "'"}, {"\\(lq", "\""},
      {"\\(rq", "\""},       {"\\fB", ""}, {"\\fI", ""},  {"\\fR", ""},   {"\\fP", ""},
      {"\\%", ""},           {"\\&", ""},  {"\\c", ""},   {"\\ ", " "},
  };
  const std::regex alternating(R"(^\.(?:BR|RB|BI|IB|IR|RI) )");
  const std::regex word(R"re("([^"]*)"|(\S+))re");
  std::string text;
  std::size_t from = 0;
  while (from < raw.size()) {
    const std::size_t to = std::min(raw.find('\n', from), raw.size());
    std::string line = raw.substr(from, to - from);
    from = to + 1;
    for (std::size_t at = line.find('\\'); at != std::string::npos; at = line.find('\\', at)) {
      std::size_t length = 1;
      std::string replacement = "\\";
      for (const auto& [escape, undone] : escapes) {
        if (line.compare(at, escape.size(), escape) == 0) {
          length = escape.size();
          replacement = undone;
          break;
        }
      }
      line.replace(at, length, replacement);
      at += replacement.size();
    }
    if (std::regex_search(line, alternating)) {
      std::string joined;
      const std::string words = line.substr(4);
      for (auto match = std::sregex_iterator(words.begin(), words.end(), word);
           match != std::sregex_iterator(); ++match) {
        joined += (*match)[1].matched ? (*match)[1].str() : (*match)[2].str();
      }
      line = joined;
    }
    text += line + "\n";
  }
  return text;
}

// Every name of a file or folder a text gives, as it is spelled: an absolute path of two
// components or more (one alone, such as /tr or /d, is a switch of schtasks or of cd, or a
// folder such as /tmp that no program of ours names), a path on a drive or on a share, a file
// name in the board's own form (capitals and an extension of three, in logs/ or not, with the
// .txt Notepad may add), a text of the release files and a systemd template unit.
std::set<std::string> namedPaths(const std::string& text) {
  static const std::regex name(R"((?:^|[^A-Za-z0-9_.@%\\/-])()"
                               R"(/[A-Za-z0-9_.@%+-]+(?:/[A-Za-z0-9_.@%+*-]+)+/?)"
                               R"(|[A-Z]:\\[A-Za-z0-9_.\\-]*)"
                               R"(|\\\\[A-Za-z0-9_.-]+(?:\\[A-Za-z0-9_.-]+)+)"
                               R"(|(?:logs[/\\])?[A-Z0-9][A-Z0-9_-]*(?:\.[A-Z]{3})+(?:\.txt)?)"
                               R"(|[A-Za-z][A-Za-z0-9-]*\.(?:txt|gz|exe))"
                               R"(|[a-z-]+@\.(?:service|timer))"
                               R"()(?![A-Za-z0-9_@-]))");
  std::set<std::string> names;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), name);
       match != std::sregex_iterator(); ++match) {
    std::string path = (*match)[1].str();
    while (path.back() == '.') {
      path.pop_back();
    }
    names.insert(path);
    // A file in logs/ is named by its own name too ("files the night in logs/ as DATE.OUT").
    if (path.rfind("logs", 0) == 0 && path.size() > 5 && (path[4] == '/' || path[4] == '\\')) {
      names.insert(path.substr(5));
    }
  }
  return names;
}

// The files of one kind in doc/, by their paths from the source tree.
std::vector<std::string> documentsOf(const std::string& extension) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(testing::sourcePath("doc"))) {
    if (entry.path().extension() == extension) {
      files.push_back("doc/" + entry.path().filename().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::set<std::string> guidePaths() {
  std::set<std::string> paths;
  for (const std::string& page : documentsOf(".md")) {
    paths.merge(namedPaths(TempDir::read(testing::sourcePath(page))));
  }
  return paths;
}

// A manual page's names, its string of the folder separator given as '/': a name that is the
// same on both hosts but for that separator the guide writes once, that way (`logs/NIGHTS.TXT`);
// what a page writes with a backslash itself is a Windows command or path, which the guide quotes as
// it is.
std::set<std::string> manualPagePaths(const std::string& page) {
  return namedPaths(manualPageText(page, "/"));
}

// A sysop who read a name in a manual page finds it in the guide as it is spelled there: the
// board's files, the dated names of the nights, the installed paths, the Windows folder.
TEST(ShippedDocumentsTest, EveryPathAManualPageNamesTheGuideNamesTheSame) {
  const std::set<std::string> guide = guidePaths();
  ASSERT_TRUE(guide.count("RATIOMON.CFG")) << "the guide names no configuration file";
  const std::vector<std::string> pages = documentsOf(".1");
  ASSERT_FALSE(pages.empty());
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    const std::set<std::string> paths = manualPagePaths(page);
    EXPECT_TRUE(paths.count("RATIOMON.LOG")) << "names no log: the names are not read";
    for (const std::string& path : paths) {
      EXPECT_TRUE(guide.count(path)) << page << " names " << path << ", which the guide does not";
    }
  }
}

// An installed path the guide gives is one a manual page gives too, or one that the Debian
// package (under /usr) or `cmake --install --prefix /usr/local` makes: both lay the same tree
// under their prefix, the tree the install makes in a scratch prefix here.
TEST(ShippedDocumentsTest, EveryInstalledPathTheGuideNamesIsInstalledOrInAManualPage) {
  // 2.0.0's README had its units copied by hand into the sysop's own unit folder; the guide
  // tells an upgrading sysop to take them out of it, and no install of this version writes there.
  const std::set<std::string> exceptions = {"/etc/systemd/system"};
  std::set<std::string> known;
  for (const std::string& page : documentsOf(".1")) {
    known.merge(manualPagePaths(page));
  }
  const InstallLock lock;
  TempDir prefix;
  const auto installed = lock.install(prefix.path(), prefix.path());
  ASSERT_EQ(installed.exitStatus, 0) << installed.output << installed.errors;
  for (const char* root : {"/usr", "/usr/local"}) {
    known.insert(root);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix.path())) {
      known.insert(root + ("/" + std::filesystem::relative(entry.path(), prefix.path()).string()));
    }
  }
  ASSERT_TRUE(known.count("/usr/bin/ratiomon-nightly")) << "the install made no program";
  const std::regex installedPath(R"(^(?:/(?:usr|etc|lib|opt|var)/|C:\\RATIOMON))");
  for (const char* page :
       {"doc/installing.md", "doc/hosts.md", "doc/scheduling.md", "doc/undo.md"}) {
    SCOPED_TRACE(page);
    for (std::string path : namedPaths(TempDir::read(testing::sourcePath(page)))) {
      if (!std::regex_search(path, installedPath)) {
        continue;
      }
      if (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
        path.pop_back();
      }
      EXPECT_TRUE(known.count(path) || known.count(path + "/") || exceptions.count(path))
          << page << " names " << path
          << ", which no manual page names and the install does not make";
    }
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
