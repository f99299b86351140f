#pragma once

namespace ratiomon::testing {

// Fault injection for the terminal: the test binary is linked with every call of write(2) going
// through a wrapper, which passes it on unless a fault is armed for that descriptor. Then the
// k-th write to it fails with EIO, stores only half of its bytes (a short count), or stores
// nothing and returns 0 without an error, and every write is counted.
class WriteFaults {
 public:
  enum class Kind { error, shortCount, nothing };

  static void arm(int fd, long k, Kind kind);
  static void disarm();

  // Writes to the armed descriptor so far, and those after the one that failed.
  static long writes();
  static long writesAfterFault();
};

}  // namespace ratiomon::testing
