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
      {"packaging/debian/changelog", "ratiomon (" + version + ") unstable; urgency=medium"},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.file);
    const std::string line = firstLine(TempDir::read(testing::sourcePath(place.file)));
    EXPECT_NE(line.find(place.firstLine), std::string::npos) << line;
  }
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

// The changelog's first entry is this version, and it lists what now departs from the classic
// program, as the README and README.txt do.
TEST(VersionTest, TheDeparturesFromTheClassicProgramAreListedInEachDocument) {
  struct Place {
    const char* file;
    const char* heading;  // where its list of them begins
  };
  const Place places[] = {
      {"doc/changes.md", "# Changes since 1.0.0"},
      {"packaging/debian/changelog", "eparture"},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.file);
    const std::string text = TempDir::read(testing::sourcePath(place.file));
    const std::size_t section = text.find(place.heading);
    ASSERT_NE(section, std::string::npos);
    const std::string after = text.substr(section);
    for (const char* departure : {"xit status", "--help", "cut short"}) {
      EXPECT_NE(after.find(departure), std::string::npos) << departure;
    }
  }
  const std::string changelog = TempDir::read(testing::sourcePath("packaging/debian/changelog"));
  const std::size_t secondEntry = changelog.find("\nratiomon (");
  EXPECT_LT(changelog.find("Departures from the classic program"), secondEntry)
      << "in the entry of this version";
}

}  // namespace
}  // namespace ratiomon
