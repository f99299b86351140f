// The Debian changelog is written from CHANGELOG.md when the package is built: each release there
// is an entry of the same version and date, each item of its lists one "*" item that begins with
// the list's name, and dpkg reads every entry of it without a complaint.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/program_version.h"
#include "support/built_programs.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::ProgramRun;
using testing::TempDir;

// Both changelogs are read into this form, which lets the tests compare them field by field.
struct Release {
  std::string version;
  std::string date;                // YYYY-MM-DD
  std::vector<std::string> items;  // "Kind: words", blanks made one
};

// Splits at whitespace of every kind, line breaks included, so blanks at both ends vanish too. "a
// b\n c " becomes "a b c", and a text of blanks alone becomes empty.
std::string oneBlankApart(const std::string& words) {
  std::istringstream in(words);
  std::string word;
  std::string result;
  while (in >> word) {
    result += (result.empty() ? "" : " ") + word;
  }
  return result;
}

// CHANGELOG.md as a reader sees it: a release at each "## [x.y.z] - YYYY-MM-DD", the list's
// name at each "### ", an item at each "- " with the indented lines that follow it, and the
// marks of code and emphasis left out.
std::vector<Release> markdownReleases(const std::string& text) {
  // Used with regex_match, so the whole line has to fit: "## [Unreleased]" or a day of one digit
  // starts no release here.
  const std::regex heading(R"(## \[(\d+\.\d+\.\d+)\] - (\d{4}-\d\d-\d\d))");
  std::vector<Release> releases;
  std::string kind;
  std::istringstream lines(text);
  std::string line;
  bool inItem = false;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_match(line, match, heading)) {
      releases.push_back({match[1].str(), match[2].str(), {}});
      // The new release has no items yet. If inItem stayed true, an indented line right after the
      // heading would reach items.back() on an empty list.
      inItem = false;
    } else if (releases.empty()) {
      // Skips the words before the first release, list items among them, and guarantees that
      // releases.back() exists in the branches below.
      continue;
    } else if (line.rfind("### ", 0) == 0) {
      // Searching backwards from position 0 can match only at the start of the line, which makes
      // rfind a prefix test. The name is put before each item until the next "### " line.
      kind = line.substr(4);
      inItem = false;
    } else if (line.rfind("- ", 0) == 0) {
      releases.back().items.push_back(kind + ": " + line.substr(2));
      inItem = true;
    } else if (inItem && line.rfind("  ", 0) == 0) {
      // The line still has its indentation here; the loop at the end shrinks it to one blank.
      releases.back().items.back() += " " + line;
    } else {
      inItem = false;
    }
  }
  for (Release& release : releases) {
    for (std::string& item : release.items) {
      // Drops backticks and double asterisks, while a single asterisk stays. The blanks are shrunk
      // afterwards, because a removed mark can leave two of them side by side.
      item = std::regex_replace(item, std::regex(R"(`|\*\*)"), "");
      item = oneBlankApart(item);
    }
  }
  return releases;
}

// The generated Debian changelog read back the same way: the version of each entry's first line,
// the date of its trailer, and its "  * " items with their continuation lines.
std::vector<Release> debianReleases(const std::string& text, std::vector<std::string>* trailers) {
  // Both patterns must fit a whole line, down to "urgency=medium" and a time of noon at +0000. A
  // line in another form ends in the last branch, which fails the test.
  const std::regex first(R"(ratiomon \((\d+\.\d+\.\d+)\) unstable; urgency=medium)");
  const std::regex trailer(
      R"( -- (.+)  ([A-Z][a-z][a-z]), (\d\d) ([A-Z][a-z][a-z]) (\d{4}) 12:00:00 \+0000)");
  // Each name takes three letters, so its position divided by 3 counts the months from 0: "Feb" is
  // found at 3, which gives 1 and thus month 2.
  const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::vector<Release> releases;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_match(line, match, first)) {
      releases.push_back({match[1].str(), "", {}});
    } else if (releases.empty()) {
      // Reports the line and reads on, and keeps releases.back() from being used on an empty list.
      ADD_FAILURE() << "before the first entry: " << line;
    } else if (line.rfind("  * ", 0) == 0) {
      EXPECT_LE(line.size(), 80U) << line;
      releases.back().items.push_back(line.substr(4));
    } else if (line.rfind("    ", 0) == 0 && !releases.back().items.empty()) {
      EXPECT_LE(line.size(), 80U) << line;
      // The four blanks of a continuation line give way to one, which undoes the wrapping before
      // the items are compared.
      releases.back().items.back() += " " + line.substr(4);
    } else if (std::regex_match(line, match, trailer)) {
      // Handed to the caller, which checks the contact and the number of trailers: an entry
      // without one leaves the list too short.
      trailers->push_back(match[1].str());
      const std::size_t month = months.find(match[4].str());
      EXPECT_EQ(month % 3, 0U) << line;
      // Months 1 to 9 get a leading zero. "Oct" sits at 27, and 27 / 3 is 9, so it gets none and
      // comes out as "10".
      const std::string date = match[5].str() + "-" + (month / 3 < 9 ? "0" : "") +
                               std::to_string(month / 3 + 1) + "-" + match[3].str();
      releases.back().date = date;
      // The weekday is worked out anew from the date. c_encoding counts from Sunday as 0, the
      // order of the table above, so 28 February 2027 gives 0 and "Sun".
      const std::chrono::year_month_day day{
          std::chrono::year{std::stoi(match[5].str())},
          std::chrono::month{static_cast<unsigned>(month / 3 + 1)},
          std::chrono::day{static_cast<unsigned>(std::stoi(match[3].str()))}};
      EXPECT_EQ(match[2].str(),
                weekdays[std::chrono::weekday{std::chrono::sys_days{day}}.c_encoding()])
          << line;
    } else {
      // What is left has to be an empty line, so stray text fails the test instead of being passed
      // over.
      EXPECT_TRUE(line.empty()) << "not of an entry: " << line;
    }
  }
  for (Release& release : releases) {
    for (std::string& item : release.items) {
      item = oneBlankApart(item);
    }
  }
  return releases;
}

struct Generated {
  int exitStatus;
  std::string text;
  std::string errors;
};

// Runs the packaging script in the given folder, on a CHANGELOG.md holding the given text. CMake
// needs the -D definitions ahead of -P for the script to see them. RATIOMON_PACKAGE_CONTACT has to
// be a string literal, since it is joined to the literal before it.
Generated generate(const TempDir& folder, const std::string& markdown) {
  TempDir::write(folder.file("CHANGELOG.md"), markdown);
  const auto run =
      ProgramRun{RATIOMON_CMAKE_COMMAND,
                 {"-DINPUT=" + folder.file("CHANGELOG.md"), "-DOUTPUT=" + folder.file("changelog"),
                  "-DCONTACT=" RATIOMON_PACKAGE_CONTACT, "-P",
                  testing::sourcePath("packaging/debian-changelog.cmake")},
                 folder.path()}
          .run();
  // A refused changelog may leave no output file. The text is then empty, which the refusal cases
  // expect.
  const bool written = TempDir::exists(folder.file("changelog"));
  // CMake wraps its messages: their words are compared one blank apart.
  return {run.exitStatus, written ? TempDir::read(folder.file("changelog")) : "",
          oneBlankApart(run.output + run.errors)};
}

TEST(DebianChangelogTest, EachReleaseOfChangelogMdIsAnEntryWithItsVersionDateAndItems) {
  TempDir folder;
  const std::string markdown = TempDir::read(testing::sourcePath("CHANGELOG.md"));
  const Generated generated = generate(folder, markdown);
  ASSERT_EQ(generated.exitStatus, 0) << generated.errors;

  const std::vector<Release> expected = markdownReleases(markdown);
  // An assertion that ends the test, because front() and back() below need at least one release.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(expected.front().version, kProgramVersion) << "the newest release is this version";
  EXPECT_EQ(expected.back().version, "1.0.0");
  std::vector<std::string> trailers;
  const std::vector<Release> entries = debianReleases(generated.text, &trailers);
  // The loop indexes both lists with one counter, so different sizes must end the test here.
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].version);
    EXPECT_EQ(entries[i].version, expected[i].version);
    EXPECT_EQ(entries[i].date, expected[i].date);
    // Two empty lists would compare as equal, so a release without items needs a check of its own.
    EXPECT_FALSE(expected[i].items.empty());
    EXPECT_EQ(entries[i].items, expected[i].items);
  }
  // Compares the number of trailers and the contact in each at once.
  EXPECT_EQ(trailers, std::vector<std::string>(expected.size(), RATIOMON_PACKAGE_CONTACT));
  // The package is built from the build's own copy, made from the CHANGELOG.md of now.
  EXPECT_EQ(TempDir::read(RATIOMON_DEBIAN_CHANGELOG), generated.text);
}

TEST(DebianChangelogTest, SmallChangelogsComeOutAsTheirEntriesOrAreRefused) {
  const std::string contact = RATIOMON_PACKAGE_CONTACT;
  struct Case {
    const char* what;
    std::string markdown;
    std::string debian;  // the whole changelog; empty when it is refused
    const char* refusal;
  };
  // Its list item stands before the first release, so it must not turn up in the expected
  // changelog.
  const std::string intro = "# Changelog\n\nWords before the releases.\n\n- not an item\n\n";
  // In the wrapping case the first line is 4 for "  * ", 7 for "Added: ", 60 for the x's and 4 for
  // " one", 75 columns in all. Adding " two" would make 79, past 76, so that word opens the next
  // line after four blanks.
  const Case cases[] = {
      {"semicolons and brackets are kept, the marks of code and emphasis left out",
       intro + "## [1.2.3] - 2027-02-28\n\n### Fixed\n\n- **Linux:** `a;b` and [c] stay;\n  as "
               "they are.\n",
       "ratiomon (1.2.3) unstable; urgency=medium\n\n  * Fixed: Linux: a;b and [c] stay; as they "
       "are.\n\n -- " +
           contact + "  Sun, 28 Feb 2027 12:00:00 +0000\n",
       ""},
      {"a long item wraps at 76 columns, and each release is an entry",
       "## [2.0.0] - 2028-02-29\n\n### Added\n\n- " + std::string(60, 'x') +
           " one two three four five six\n\n### Removed\n\n- Gone.\n\n## [1.0.0] - 2026-12-24\n\n"
           "### Added\n\n- First.\n",
       "ratiomon (2.0.0) unstable; urgency=medium\n\n  * Added: " + std::string(60, 'x') +
           " one\n    two three four five six\n  * Removed: Gone.\n\n -- " + contact +
           "  Tue, 29 Feb 2028 12:00:00 +0000\n\nratiomon (1.0.0) unstable; "
           "urgency=medium\n\n  * Added: First.\n\n -- " +
           contact + "  Thu, 24 Dec 2026 12:00:00 +0000\n",
       ""},
      {"a heading of no release", "## [Unreleased]\n\n### Added\n\n- Something.\n", "",
       "a release heading not of the form \"## [x.y.z] - YYYY-MM-DD\": ## [Unreleased]"},
      {"a date not of the form", "## [1.0.0] - 2026-12-4\n\n### Added\n\n- First.\n", "",
       "a release dated \"2026-12-4\", not YYYY-MM-DD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so that a changelog written by an earlier one cannot pass for
    // the output of a refused one.
    TempDir folder;
    const Generated generated = generate(folder, c.markdown);
    if (c.debian.empty()) {
      EXPECT_NE(generated.exitStatus, 0);
      // Searched for rather than compared whole, as CMake puts words of its own around the
      // message.
      EXPECT_NE(generated.errors.find(c.refusal), std::string::npos) << generated.errors;
      EXPECT_EQ(generated.text, "");
    } else {
      EXPECT_EQ(generated.exitStatus, 0) << generated.errors;
      EXPECT_EQ(generated.text, c.debian);
    }
  }
}

TEST(DebianChangelogTest, DpkgReadsEveryEntryOfTheGeneratedChangelog) {
  TempDir folder;
  const std::string markdown = TempDir::read(testing::sourcePath("CHANGELOG.md"));
  ASSERT_EQ(generate(folder, markdown).exitStatus, 0);
  const auto parsed = ProgramRun{RATIOMON_DPKG_PARSECHANGELOG,
                                 {"-l", folder.file("changelog"), "--all", "--format", "rfc822"},
                                 folder.path()}
                          .run();
  ASSERT_EQ(parsed.exitStatus, 0) << parsed.errors;
  // dpkg can warn and still exit with 0, so the status alone would not show a complaint.
  EXPECT_EQ(parsed.errors, "") << "dpkg complains of nothing";
  std::vector<std::string> versions;
  std::vector<std::string> expected;
  // The expected versions keep the order of CHANGELOG.md, so the comparison at the end checks the
  // order of the entries as well.
  for (const Release& release : markdownReleases(markdown)) {
    expected.push_back(release.version);
  }
  std::istringstream lines(parsed.output);
  std::string line;
  while (std::getline(lines, line)) {
    // Each entry comes out with one such field; 9 is the length of "Version: ". The match at the
    // start of the line leaves out the same words inside an indented change text.
    if (line.rfind("Version: ", 0) == 0) {
      versions.push_back(line.substr(9));
    }
  }
  EXPECT_EQ(versions, expected);
}

}  // namespace
}  // namespace ratiomon
