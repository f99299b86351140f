// The facts of the system that a run's advice names, gathered after the run: here, a name in
// the user file's folder that differs from the user file's only in case. It is looked for
// where the run found the user file missing or empty, for there the sysop may have written the
// name in another case than the file has, the root folder included; anywhere else it is not
// looked for, so that no other cause carries a hint about it.

#include "run/diagnosis/advice_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::TempDir;
using Fault = RunDiagnosis::Fault;

std::string upper(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  return name;
}

// A name in the root folder as this process sees it (under qemu-user, the target's root) that
// has a lower-case letter and that no other name there matches but for case.
std::string rootName() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/")) {
    names.push_back(entry.path().filename().string());
  }
  for (const std::string& name : names) {
    const bool alone = std::count_if(names.begin(), names.end(), [&](const std::string& other) {
                         return upper(other) == upper(name);
                       }) == 1;
    if (alone && upper(name) != name) {
      return name;
    }
  }
  return {};
}

TEST(AdviceFactsTest, ANameInAnotherCaseIsLookedForBesideAMissingOrEmptyUserFileOnly) {
  TempDir board;
  TempDir::write(board.file("users.dat"), "");
  const std::string beside = board.file("USERS.DAT");
  const std::string root = rootName();
  ASSERT_FALSE(root.empty()) << "the root folder has no name to write in upper case";
  struct Case {
    const char* what;
    std::string path;
    bool created;
    std::optional<std::int64_t> length;  // as the run counted it
    std::optional<Fault> fault;
    std::string otherCase;
  };
  const Case cases[] = {
      {"a user file the run created", beside, true, 0, std::nullopt, "users.dat"},
      {"an empty user file", beside, false, 0, std::nullopt, "users.dat"},
      {"a user file a preview found missing", beside, false, std::nullopt,
       Fault{RunStep::openUserFile, FailureKind::fileNotFound, ""}, "users.dat"},
      // The root folder is a folder like any other: "/USERS.DAT" beside "/users.dat".
      {"a user file the run created in the root folder", "/" + upper(root), true, 0, std::nullopt,
       root},
      {"a user file with users", beside, false, 11700, std::nullopt, ""},
      {"a log that cannot be replaced", beside, false, std::nullopt,
       Fault{RunStep::openLog, FailureKind::permissionDenied, ""}, ""},
      {"a record that cannot be read", beside, false, 11700,
       Fault{RunStep::readRecord, FailureKind::deviceIo, ""}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunDiagnosis diagnosis;
    diagnosis.config.taken = SettingsTrace::kLines;
    diagnosis.settings.userFilePath = c.path;
    diagnosis.userFileCreated = c.created;
    diagnosis.userFileLength = c.length;
    diagnosis.fault = c.fault;
    gatherAdviceFacts(diagnosis);
    EXPECT_EQ(diagnosis.userFileOtherCase, c.otherCase);
  }
}

}  // namespace
}  // namespace ratiomon
