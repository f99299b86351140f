/*
 * Checks the files a stopped night leaves, going by the log's text to tell whether the run had
 * begun its own. A failed expectation lets the later checks go on, but a missing file that must be
 * read throws.
 */
#include "support/stopped_night.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace ratiomon::testing {

void expectStoppedNightFiled(const std::string& folder, const std::string& name,
                             const std::string& users) {
  const std::string logs = folder + "/logs/";
  EXPECT_TRUE(TempDir::exists(logs + name + ".OUT"));
  const std::string log = TempDir::read(folder + "/RATIOMON.LOG");
  if (log.find("A KILLED NIGHT") == std::string::npos) {
    EXPECT_NE(log.find("TOTAL # OF UNLEECHES"), std::string::npos) << log;
    EXPECT_EQ(TempDir::read(logs + name + ".LOG"), log);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both files whole.
    EXPECT_TRUE(TempDir::read(logs + name + ".JNL") == TempDir::read(folder + "/RATIOMON.JNL"))
        << "the night's journal filed beside its log";
  }
  if (TempDir::exists(logs + "BEFORE.DAT")) {
    EXPECT_TRUE(TempDir::read(logs + "BEFORE.DAT") == users) << "a copy of the user file whole";
  }
  EXPECT_FALSE(TempDir::exists(logs + "BEFORE.NEW"));
}

}  // namespace ratiomon::testing
