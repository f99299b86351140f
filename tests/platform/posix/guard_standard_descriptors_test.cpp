#include "platform/posix/guard_standard_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ratiomon {
namespace {

// Whether `fd` is open on /dev/null for reading (standard input) or writing (the other two).
bool onNull(int fd) {
  struct stat status {};
  struct stat null {};
  if (::fstat(fd, &status) != 0 || ::stat("/dev/null", &null) != 0) {
    return false;
  }
  const int access = ::fcntl(fd, F_GETFL) & O_ACCMODE;
  return status.st_rdev == null.st_rdev && access == (fd == 0 ? O_RDONLY : O_WRONLY);
}

// Each closed standard descriptor, and only a closed one, is opened on /dev/null, so that the
// next file opened gets a number above 2.
TEST(GuardStandardDescriptorsTest, ClosedOnesAreOpenedOnDevNull) {
  const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {0, 2}, {1, 2}, {0, 1, 2}};
  for (const auto& closed : cases) {
    EXPECT_EXIT(
        {
          // The ones kept open are on something other than /dev/null.
          const int zero = ::open("/dev/zero", O_RDWR);
          bool kept = zero > 2;
          for (int fd = 0; fd <= 2; ++fd) {
            kept = kept && ::dup2(zero, fd) == fd;
          }
          ::close(zero);
          for (int fd : closed) {
            ::close(fd);
          }
          guardStandardDescriptors();
          bool guarded = true;
          for (int fd = 0; fd <= 2; ++fd) {
            const bool wasClosed = std::find(closed.begin(), closed.end(), fd) != closed.end();
            guarded = guarded && onNull(fd) == wasClosed;
          }
          const int next = ::open("/dev/null", O_RDONLY);
          ::_exit(kept && guarded && next > 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << closed.size() << " closed, the first " << closed.front();
  }
}

}  // namespace
}  // namespace ratiomon
