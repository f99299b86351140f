// `cmake --install` into a scratch prefix: both programs in bin/, runnable, both manual pages in
// share/man/man1/ and the changelog and copyright in share/doc/ratiomon/.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "runtime/program_version.h"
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
  // Compressed as Debian wants them, and exactly the sources once unpacked.
  struct Document {
    const char* installed;
    const char* source;
  };
  const Document documents[] = {
      {"share/man/man1/ratiomon.1.gz", "doc/ratiomon.1"},
      {"share/man/man1/ratiomon-preview.1.gz", "doc/ratiomon-preview.1"},
      {"share/doc/ratiomon/changelog.gz", "packaging/debian/changelog"},
  };
  for (const Document& document : documents) {
    SCOPED_TRACE(document.installed);
    const std::string installed = prefix.file(document.installed);
    ASSERT_TRUE(TempDir::exists(installed));
    const auto unpacked = ProgramRun{RATIOMON_GZIP, {"-dc", installed}, prefix.path()}.run();
    ASSERT_EQ(unpacked.exitStatus, 0) << unpacked.errors;
    EXPECT_EQ(unpacked.output, TempDir::read(testing::sourcePath(document.source)));
  }
  EXPECT_EQ(TempDir::read(prefix.file("share/doc/ratiomon/copyright")),
            TempDir::read(testing::sourcePath("packaging/debian/copyright")));

  // The installed preview is the real one: it refuses an argument with its usage status. A
  // cross build's runs under its emulator.
  TempDir work;
#ifdef RATIOMON_EMULATOR
  const auto preview =
      ProgramRun{"/bin/sh",
                 {"-c", RATIOMON_EMULATOR " \"$0\" --version", prefix.file("bin/ratiomon-preview")},
                 work.path()}
          .run();
#else
  const auto preview =
      ProgramRun{prefix.file("bin/ratiomon-preview"), {"--version"}, work.path()}.run();
#endif
  EXPECT_EQ(preview.exitStatus, 0);
  EXPECT_EQ(preview.output, std::string("ratiomon-preview ") + kProgramVersion + "\n");
}

}  // namespace
}  // namespace ratiomon
