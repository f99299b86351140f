#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ratiomon::testing {

// Puts the built programs started while it lives on a file system that misbehaves below their
// files, through the preloaded tests/preload/io_faults.cpp: the plan goes into the environment
// that children inherit and is taken out again when this object goes. For the Linux programs
// only: wine's programs do not take a preloaded Linux library.
class IoFaults {
 public:
  struct Plan {
    int chunk = 0;                   // the most bytes a pread or pwrite moves; 0: all asked
    bool writeNothing = false;       // every pwrite returns 0, storing nothing
    int syncErrno = 0;               // fdatasync fails with this; 0: it works
    int lockErrno = 0;               // F_SETLK fails with this, taking no lock; 0: it works
    std::string syncTrace;           // a file that every fdatasync names its file in, and every
                                     // fsync its folder, after "fsync "
    std::optional<long long> cutAt;  // after a pwrite at this offset the file is cut ...
    long long cutTo = 0;             // ... to this length
    std::string holdSignalsUntil;    // the session's first sigaction waits until this file is
                                     // there
    // Right before the pauseAt-th call of pauseCall ("sigaction", "sigprocmask", "tcsetattr",
    // "fdatasync"), the program writes a byte to the FIFO pauseNote and waits for one from the
    // FIFO pauseGo.
    std::string pauseCall;
    int pauseAt = 0;
    // Or right before the program's first openat of a path whose last part is this name.
    std::string pauseOpen;
    std::string pauseNote;
    std::string pauseGo;
  };

  explicit IoFaults(const Plan& plan);
  ~IoFaults();
  IoFaults(const IoFaults&) = delete;
  IoFaults& operator=(const IoFaults&) = delete;

  // Whether the programs under test can take the faults; a test skips itself otherwise.
  static bool available();

 private:
  void set(const char* name, const std::string& value);

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace ratiomon::testing
