#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"

namespace ratiomon::testing {

// Every install writes the build folder's lists of what it installed: one install at a time,
// among the tests that install this build.
class InstallLock {
 public:
  InstallLock()
      : fd_(::open((std::string(RATIOMON_BUILD_DIR) + "/install-test.lock").c_str(),
                   O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  ~InstallLock() { ::close(fd_); }
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;

  // `cmake --install` of this build into `prefix`, started in `folder`.
  ProgramRun::Result install(const std::string& prefix, const std::string& folder) const {
    return ProgramRun{
        RATIOMON_CMAKE_COMMAND, {"--install", RATIOMON_BUILD_DIR, "--prefix", prefix}, folder}
        .run();
  }

 private:
  int fd_;
};

}  // namespace ratiomon::testing
