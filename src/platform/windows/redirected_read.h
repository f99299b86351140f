#pragma once

#include <windows.h>

namespace ratiomon {

// Marks the reads that a stop may cancel, which can wait for as long as their writer likes: the
// keyboard's read of redirected standard input (a pipe, a file, NUL), and the reading of a
// configuration that comes through a pipe or from a device. The console's control handler
// cancels the walk's synchronous I/O only while such a read is marked, so a stop never cancels
// the walk's own file I/O: a record write or the log's flush cut off that way fails with
// ERROR_OPERATION_ABORTED, on a network share as anywhere. The mark is set and cleared, and the
// cancel made, under one lock, so no cancel can land after the marked read has ended. The
// reads are made one at a time, on the walk's thread, never one inside another.
class RedirectedRead {
 public:
  // Marks a read for as long as it lives.
  class Mark {
   public:
    explicit Mark(RedirectedRead& read) : read_(read) { read_.set(true); }
    ~Mark() { read_.set(false); }
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

   private:
    RedirectedRead& read_;
  };

  bool inProgress() {
    ::AcquireSRWLockShared(&lock_);
    const bool marked = inProgress_;
    ::ReleaseSRWLockShared(&lock_);
    return marked;
  }

  // Calls cancel() when a read is marked, and returns whether one was.
  template <typename Cancel>
  bool cancelIfInProgress(Cancel&& cancel) {
    ::AcquireSRWLockExclusive(&lock_);
    const bool marked = inProgress_;
    if (marked) {
      cancel();
    }
    ::ReleaseSRWLockExclusive(&lock_);
    return marked;
  }

 private:
  void set(bool inProgress) {
    ::AcquireSRWLockExclusive(&lock_);
    inProgress_ = inProgress;
    ::ReleaseSRWLockExclusive(&lock_);
  }

  SRWLOCK lock_ = SRWLOCK_INIT;
  bool inProgress_ = false;
};

}  // namespace ratiomon
