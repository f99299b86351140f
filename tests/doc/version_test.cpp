// The project's version, the one CMake gives the programs, is the version every shipped
// document states: nobody types it in five places that drift apart.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "runtime/program_version.h"
#include "support/built_programs.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::TempDir;

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

TEST(VersionTest, EveryShippedDocumentStatesTheProjectsVersion) {
  const std::string version = kProgramVersion;
  ASSERT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+)"))) << version;
  struct Place {
    const char* file;
    std::string firstLine;  // what the file's first line holds
  };
  const Place places[] = {
      {"doc/ratiomon.1", "\"ratiomon " + version + "\" \"User Commands\""},
      {"doc/ratiomon-preview.1", "\"ratiomon " + version + "\" \"User Commands\""},
      {"doc/ratiomon-nightly.1", "\"ratiomon " + version + "\" \"User Commands\""},
      {"doc/ratiomon-undo.1", "\"ratiomon " + version + "\" \"User Commands\""},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.file);
    const std::string line = firstLine(TempDir::read(testing::sourcePath(place.file)));
    EXPECT_NE(line.find(place.firstLine), std::string::npos) << line;
  }
  // The changelog's newest release, the first under its title and introduction.
  const std::string changelog = TempDir::read(testing::sourcePath("CHANGELOG.md"));
  const std::size_t newest = changelog.find("\n## [");
  ASSERT_NE(newest, std::string::npos) << "CHANGELOG.md names no release";
  EXPECT_EQ(firstLine(changelog.substr(newest + 1)).rfind("## [" + version + "] - ", 0), 0U)
      << firstLine(changelog.substr(newest + 1));
}

// The release files the README and the guide name (the tarballs, the Debian packages, the ZIP)
// carry the version in their names, as the build makes them.
TEST(VersionTest, TheReadmeAndTheGuideNameTheReleaseFilesOfThisVersion) {
  const std::regex named(R"(ratiomon[-_](\d+\.\d+\.\d+)[-_](linux|win32|amd64|arm64|armhf|i386))");
  for (const char* file : {"README.md", "doc/hosts.md", "doc/installing.md", "doc/windows.md"}) {
    SCOPED_TRACE(file);
    const std::string text = TempDir::read(testing::sourcePath(file));
    int names = 0;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), named);
         match != std::sregex_iterator(); ++match) {
      ++names;
      EXPECT_EQ((*match)[1].str(), kProgramVersion) << match->str();
    }
    EXPECT_GE(names, 1) << "names no release file";
  }
}

// What changed since 1.0.0 is listed in the guide under that heading, and in the changelog by
// the releases that came after it (the release files' READMEs, made from the guide, are read
// by ShippedDocumentsTest).
TEST(VersionTest, TheChangesSinceTheFirstReleaseAreListedInEachDocument) {
  struct Place {
    const char* file;
    const char* start;  // where the list begins
    const char* end;    // where the next part begins; empty: the end of the file
  };
  const Place places[] = {
      {"doc/changes.md", "# Changes since 1.0.0", ""},
      {"CHANGELOG.md", "\n## [", "\n## [1.0.0] - "},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.file);
    const std::string text = TempDir::read(testing::sourcePath(place.file));
    const std::size_t from = text.find(place.start);
    ASSERT_NE(from, std::string::npos);
    const std::size_t to = *place.end != '\0' ? text.find(place.end, from + 1) : std::string::npos;
    ASSERT_TRUE(*place.end == '\0' || to != std::string::npos) << "no \"" << place.end << "\"";
    const std::string list = text.substr(from, to == std::string::npos ? to : to - from);
    for (const char* change : {"xit status", "--help", "cut short"}) {
      EXPECT_NE(list.find(change), std::string::npos) << change;
    }
  }
}

}  // namespace
}  // namespace ratiomon
