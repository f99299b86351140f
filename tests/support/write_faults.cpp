/*
 * Counts writes to one armed descriptor and spoils at most one; arm replaces the shared state that
 * the wrapper checks and updates on each call.
 */
#include "support/write_faults.h"

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

// The linker's --wrap=write option binds this name to the real write.
extern "C" ssize_t __real_write(int fd, const void* bytes, size_t count);
extern "C" ssize_t __wrap_write(int fd, const void* bytes, size_t count);

namespace ratiomon::testing {

namespace {

struct Armed {
  int fd = -1;
  long k = 0;
  WriteFaults::Kind kind = WriteFaults::Kind::error;
  long writes = 0;
  long afterFault = 0;
};
Armed armed;

}  // namespace

void WriteFaults::arm(int fd, long k, Kind kind) {
  armed = Armed{fd, k, kind, 0, 0};
}

void WriteFaults::disarm() {
  // The counts stay readable until the next arm.
  armed.fd = -1;
}

long WriteFaults::writes() {
  return armed.writes;
}

long WriteFaults::writesAfterFault() {
  return armed.afterFault;
}

}  // namespace ratiomon::testing

using ratiomon::testing::WriteFaults;

extern "C" ssize_t __wrap_write(int fd, const void* bytes, size_t count) {
  auto& state = ratiomon::testing::armed;
  if (fd != state.fd) {
    return __real_write(fd, bytes, count);
  }
  ++state.writes;
  // With k = 3, the fifth write brings this to 2.
  if (state.writes > state.k) {
    ++state.afterFault;
  }
  if (state.writes != state.k) {
    return __real_write(fd, bytes, count);
  }
  if (state.kind == WriteFaults::Kind::error) {
    errno = EIO;
    return -1;
  }
  if (state.kind == WriteFaults::Kind::nothing) {
    return 0;
  }
  // Of 5 bytes 2 are written; a single byte goes whole, as half would round to 0.
  return __real_write(fd, bytes, count > 1 ? count / 2 : count);
}
