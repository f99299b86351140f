// `cmake --install` into a scratch prefix: the three programs in bin/, runnable, their manual
// pages in share/man/man1/, the changelog, its Debian form and the copyright in
// share/doc/ratiomon/, and the nightly's systemd template pair in lib/systemd/system/, its
// service starting the installed program.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "runtime/program_version.h"
#include "support/install_lock.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::InstallLock;
using testing::ProgramRun;
using testing::TempDir;

bool executable(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         (status.st_mode & S_IXUSR) != 0;
}

TEST(InstallTest, ProgramsAndManualPagesLandInThePrefix) {
  const InstallLock lock;
  TempDir prefix;
  const auto installed = lock.install(prefix.path(), prefix.path());
  ASSERT_EQ(installed.exitStatus, 0) << installed.output << installed.errors;

  for (const char* program :
       {"bin/ratiomon", "bin/ratiomon-preview", "bin/ratiomon-nightly", "bin/ratiomon-undo"}) {
    SCOPED_TRACE(program);
    EXPECT_TRUE(executable(prefix.file(program)));
  }
  // Compressed as Debian wants them, and exactly the sources once unpacked: the Debian changelog
  // is the one the build wrote from CHANGELOG.md.
  struct Document {
    const char* installed;
    std::string source;
  };
  const Document documents[] = {
      {"share/man/man1/ratiomon.1.gz", "doc/ratiomon.1"},
      {"share/man/man1/ratiomon-preview.1.gz", "doc/ratiomon-preview.1"},
      {"share/man/man1/ratiomon-nightly.1.gz", "doc/ratiomon-nightly.1"},
      {"share/man/man1/ratiomon-undo.1.gz", "doc/ratiomon-undo.1"},
      {"share/doc/ratiomon/changelog.gz", RATIOMON_DEBIAN_CHANGELOG},
      {"share/doc/ratiomon/CHANGELOG.md.gz", "CHANGELOG.md"},
  };
  for (const Document& document : documents) {
    SCOPED_TRACE(document.installed);
    const std::string installed = prefix.file(document.installed);
    ASSERT_TRUE(TempDir::exists(installed));
    const auto unpacked = ProgramRun{RATIOMON_GZIP, {"-dc", installed}, prefix.path()}.run();
    ASSERT_EQ(unpacked.exitStatus, 0) << unpacked.errors;
    const bool built = document.source.front() == '/';
    EXPECT_EQ(unpacked.output,
              TempDir::read(built ? document.source : testing::sourcePath(document.source)));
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
  // The mend at boot: the undo of this prefix, in the board's folder.
  const std::string mend = TempDir::read(prefix.file("lib/systemd/system/ratiomon-mend@.service"));
  EXPECT_NE(mend.find("\nExecStart=" + prefix.file("bin/ratiomon-undo") + " --mend\n"),
            std::string::npos)
      << mend;
  EXPECT_NE(mend.find("\nWorkingDirectory=%f\n"), std::string::npos) << mend;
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

// The uninstall as the guide gives it, its build/ this build's folder.
std::string documentedUninstall() {
  const std::string readme = TempDir::read(testing::sourcePath("doc/installing.md"));
  const std::string lead = "\n    xargs ";
  const std::size_t at = readme.find(lead);
  EXPECT_NE(at, std::string::npos) << "doc/installing.md gives no uninstall";
  if (at == std::string::npos) {
    return "false";
  }
  std::string command = readme.substr(at + 5, readme.find('\n', at + 1) - at - 5);
  const std::string build = "build/";
  for (std::size_t from = command.find(build); from != std::string::npos;
       from = command.find(build, from)) {
    command.replace(from, build.size(), std::string(RATIOMON_BUILD_DIR) + "/");
    from += std::string(RATIOMON_BUILD_DIR).size() + 1;
  }
  return command;
}

// Every folder and file below `root`, by its path from there.
std::set<std::string> tree(const std::string& root) {
  std::set<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    paths.insert(std::filesystem::relative(entry.path(), root).string());
  }
  return paths;
}

// The documented uninstall after `cmake --install` removes every file the install put in place
// and every folder it made, and leaves what stood before: the folders of a prefix in use (as
// /usr/local has share/man and bin) and the files others put in them. Run over a prefix that
// did not exist, one whose folders all stood, one whose folders stood in part, a prefix
// installed into twice, and one given relative to the folder the install runs in (the
// uninstall then run from another folder).
// The package's README is the guide for Linux the build made (packaging/guide-texts.cmake),
// compressed as the manual pages are.
TEST(InstallTest, TheReadmeIsTheGuideForLinux) {
  const InstallLock lock;
  TempDir prefix;
  const auto installed = lock.install(prefix.path(), prefix.path());
  ASSERT_EQ(installed.exitStatus, 0) << installed.output << installed.errors;
  const std::string readme = prefix.file("share/doc/ratiomon/README.gz");
  ASSERT_TRUE(TempDir::exists(readme));
  const auto unpacked = ProgramRun{RATIOMON_GZIP, {"-dc", readme}, prefix.path()}.run();
  ASSERT_EQ(unpacked.exitStatus, 0) << unpacked.errors;
  const std::string guide = TempDir::read(std::string(RATIOMON_GUIDE_TEXTS) + "/README");
  EXPECT_EQ(unpacked.output, guide);
  EXPECT_EQ(guide.rfind("ratiomon ", 0), 0u) << guide.substr(0, guide.find('\n'));
}

TEST(InstallTest, TheDocumentedUninstallRemovesOnlyWhatTheInstallMade) {
  const InstallLock lock;
  const std::string uninstall = documentedUninstall();
  struct Case {
    const char* what;
    std::vector<std::string> folders;  // below the prefix, there before the install
    std::vector<std::string> files;    // of others, there before the install
    int installs = 1;
    bool relative = false;  // the prefix given as "usr/local", from the folder above it
  };
  const Case cases[] = {
      {"a prefix that does not exist", {}, {}},
      {"a prefix whose folders all stand",
       {"bin", "share/man/man1", "share/doc/ratiomon/examples", "share/doc/ratiomon/demo",
        "lib/systemd/system"},
       {"bin/other", "share/man/man1/other.1"}},
      {"a prefix in use, as /usr/local is", {"bin", "share/man", "lib"}, {"share/man/other"}},
      {"a prefix installed into twice", {}, {}, 2},
      {"a prefix given as a relative path", {"bin"}, {"bin/other"}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    const std::string prefix = root.file("usr/local");
    for (const std::string& folder : c.folders) {
      std::filesystem::create_directories(prefix + "/" + folder);
    }
    for (const std::string& file : c.files) {
      TempDir::write(prefix + "/" + file, "another program's\n");
    }
    const std::set<std::string> before = tree(root.path());
    for (int n = 0; n < c.installs; ++n) {
      const auto installed = lock.install(c.relative ? "usr/local" : prefix, root.path());
      ASSERT_EQ(installed.exitStatus, 0) << installed.output << installed.errors;
    }
    ASSERT_TRUE(executable(prefix + "/bin/ratiomon"));
    // systemd takes only an absolute ExecStart=, whatever prefix the install was given.
    const std::string service =
        TempDir::read(prefix + "/lib/systemd/system/ratiomon-nightly@.service");
    EXPECT_NE(service.find("\nExecStart=" + prefix + "/bin/ratiomon-nightly %f\n"),
              std::string::npos)
        << service;
    TempDir elsewhere;
    const auto removed =
        ProgramRun{"/bin/sh", {"-c", uninstall}, c.relative ? elsewhere.path() : root.path()}.run();
    EXPECT_EQ(removed.exitStatus, 0) << uninstall << "\n" << removed.errors;
    EXPECT_EQ(removed.errors, "");
    EXPECT_EQ(tree(root.path()), before);
  }
}

}  // namespace
}  // namespace ratiomon
