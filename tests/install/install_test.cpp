// `cmake --install` into a scratch prefix: the three programs in bin/, runnable, their manual
// pages in share/man/man1/, the changelog and copyright in share/doc/ratiomon/, and the
// nightly's systemd template pair in lib/systemd/system/, its service starting the installed
// program.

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

  for (const char* program : {"bin/ratiomon", "bin/ratiomon-preview", "bin/ratiomon-nightly"}) {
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
      {"share/man/man1/ratiomon-nightly.1.gz", "doc/ratiomon-nightly.1"},
      {"share/doc/ratiomon/changelog.gz", "packaging/debian/changelog"},
      {"share/doc/ratiomon/README.gz", "packaging/README.release"},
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
  // The nightly's units: the timer as shipped, the service's ExecStart= the program installed
  // in this prefix.
  EXPECT_EQ(TempDir::read(prefix.file("lib/systemd/system/ratiomon-nightly@.timer")),
            TempDir::read(testing::sourcePath("packaging/systemd/ratiomon-nightly@.timer")));
  const std::string service =
      TempDir::read(prefix.file("lib/systemd/system/ratiomon-nightly@.service"));
  EXPECT_NE(service.find("\nExecStart=" + prefix.file("bin/ratiomon-nightly") + " %f\n"),
            std::string::npos)
      << service;
  // The cron line and the demo board as shipped.
  const Document examples[] = {
      {"share/doc/ratiomon/examples/crontab", "packaging/examples/crontab"},
      {"share/doc/ratiomon/demo/RATIOMON.CFG", "demo/RATIOMON.CFG"},
      {"share/doc/ratiomon/demo/USERS.DAT", "demo/USERS.DAT"},
  };
  std::string listed;
  for (const Document& example : examples) {
    SCOPED_TRACE(example.installed);
    EXPECT_EQ(TempDir::read(prefix.file(example.installed)),
              TempDir::read(testing::sourcePath(example.source)));
    listed += prefix.file(example.installed) + "\n";
  }
  // The list of what was installed, under the name cpack does not write: every file, the
  // service among them, ending with the examples and the demo, installed last.
  const std::string manifest =
      TempDir::read(std::string(RATIOMON_BUILD_DIR) + "/installed_files.txt");
  EXPECT_NE(manifest.find(prefix.file("bin/ratiomon") + "\n"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find(prefix.file("lib/systemd/system/ratiomon-nightly@.service") + "\n"),
            std::string::npos)
      << manifest;
  ASSERT_GE(manifest.size(), listed.size());
  EXPECT_EQ(manifest.substr(manifest.size() - listed.size()), listed);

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
