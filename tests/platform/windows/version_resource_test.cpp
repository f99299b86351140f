// The version resource of every Windows program, read back from the built file as Explorer's
// Properties, Details reads it (GetFileVersionInfoW, VerQueryValueW): the numbers and texts of
// the file and product version are the build's one version, the copyright is LICENSE's line,
// and the names are the program's.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/program_version.h"
#include "support/built_programs.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::TempDir;

std::wstring wide(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

std::string narrow(const std::wstring& text) {
  std::string bytes;
  for (const wchar_t c : text) {
    bytes += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return bytes;
}

struct Program {
  std::string path;  // as this system names it
  std::string description;
};

// The programs given a resource, from the build's list of them.
std::vector<Program> versionedPrograms() {
  std::vector<Program> programs;
  std::istringstream lines(TempDir::read(RATIOMON_VERSION_RESOURCES));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) {
      programs.push_back({RATIOMON_WINDOWS_ROOT + line.substr(0, tab), line.substr(tab + 1)});
    }
  }
  return programs;
}

std::string licenseCopyright() {
  std::istringstream lines(TempDir::read(testing::sourcePath("LICENSE")));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Copyright ", 0) == 0) {
      return line;
    }
  }
  return {};
}

// The resource's bytes, as GetFileVersionInfoW hands them over.
std::vector<unsigned char> versionInfo(const std::string& path) {
  const std::wstring name = wide(path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &ignored);
  std::vector<unsigned char> info(size);
  if (size == 0 || !GetFileVersionInfoW(name.c_str(), 0, size, info.data())) {
    info.clear();
  }
  return info;
}

// The string value `name` of the strings of `block` (language and code page in hexadecimal);
// false when the resource has none.
bool queryString(std::vector<unsigned char>& info, const std::wstring& block,
                 const std::wstring& name, std::string& value) {
  wchar_t* text = nullptr;
  UINT length = 0;
  const std::wstring key = L"\\StringFileInfo\\" + block + L"\\" + name;
  if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length) ||
      text == nullptr) {
    return false;
  }
  std::wstring found(text, length);
  while (!found.empty() && found.back() == L'\0') {
    found.pop_back();
  }
  value = narrow(found);
  return true;
}

TEST(VersionResourceTest, EachProgramCarriesTheBuildsVersionDescriptionAndCopyright) {
  const std::vector<Program> programs = versionedPrograms();
  std::vector<std::string> names;
  for (const Program& program : programs) {
    names.push_back(program.path.substr(program.path.find_last_of("/\\") + 1));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ratiomon.exe", "ratiomon-preview.exe",
                                             "ratiomon-nightly.exe", "ratiomon-undo.exe"}))
      << "the programs of the ZIP, each with its resource";
  const std::string copyright = licenseCopyright();
  ASSERT_NE(copyright, "");

  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(kProgramVersion, "%u.%u.%u", &major, &minor, &patch), 3);
  const DWORD versionHigh = (major << 16) | minor;
  const DWORD versionLow = patch << 16;

  for (const Program& program : programs) {
    SCOPED_TRACE(program.path);
    EXPECT_NE(program.description, "");
    std::vector<unsigned char> info = versionInfo(program.path);
    ASSERT_FALSE(info.empty()) << "no version resource";

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, versionHigh);
    EXPECT_EQ(fixed->dwFileVersionLS, versionLow);
    EXPECT_EQ(fixed->dwProductVersionMS, versionHigh);
    EXPECT_EQ(fixed->dwProductVersionLS, versionLow);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug or pre-release flag";

    // The one translation: US English in Unicode, the block the strings stand in.
    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    ASSERT_EQ(length, 2 * sizeof(WORD));
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);
    wchar_t block[9];
    std::swprintf(block, 9, L"%04X%04X", translation[0], translation[1]);

    const std::string file = program.path.substr(program.path.find_last_of("/\\") + 1);
    const std::pair<const wchar_t*, std::string> strings[] = {
        {L"FileDescription", program.description},
        {L"FileVersion", kProgramVersion},
        {L"ProductVersion", kProgramVersion},
        {L"ProductName", "ratiomon"},
        {L"LegalCopyright", copyright},
        {L"OriginalFilename", file},
        {L"InternalName", file.substr(0, file.size() - 4)},
    };
    for (const auto& [name, expected] : strings) {
      std::string value;
      EXPECT_TRUE(queryString(info, block, name, value)) << narrow(name) << " is missing";
      EXPECT_EQ(value, expected) << narrow(name);
    }
  }
}

}  // namespace
}  // namespace ratiomon
