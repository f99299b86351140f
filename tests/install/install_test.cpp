// `cmake --install` into a scratch prefix: both programs in bin/, runnable, and both manual
// pages in share/man/man1/ as they are in doc/.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::ProgramRun;
using testing::TempDir;

bool executable(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         (status.st_mode & S_IXUSR) != 0;
}

TEST(InstallTest, ProgramsAndManualPagesLandInThePrefix) {
  TempDir prefix;
  const auto install = ProgramRun{RATIOMON_CMAKE_COMMAND,
                                  {"--install", RATIOMON_BUILD_DIR, "--prefix", prefix.path()},
                                  prefix.path()}
                           .run();
  ASSERT_EQ(install.exitStatus, 0) << install.output << install.errors;

  for (const char* program : {"bin/ratiomon", "bin/ratiomon-preview"}) {
    SCOPED_TRACE(program);
    EXPECT_TRUE(executable(prefix.file(program)));
  }
  for (const char* page : {"ratiomon.1", "ratiomon-preview.1"}) {
    SCOPED_TRACE(page);
    const std::string installed = prefix.file(std::string("share/man/man1/") + page);
    ASSERT_TRUE(TempDir::exists(installed));
    EXPECT_EQ(TempDir::read(installed),
              TempDir::read(testing::sourcePath(std::string("doc/") + page)));
  }

  // The installed preview is the real one: it refuses an argument with its usage status.
  TempDir work;
  const auto preview =
      ProgramRun{prefix.file("bin/ratiomon-preview"), {"--help"}, work.path()}.run();
  EXPECT_EQ(preview.exitStatus, 2);
  EXPECT_NE(preview.errors.find("usage: ratiomon-preview"), std::string::npos);
}

}  // namespace
}  // namespace ratiomon
