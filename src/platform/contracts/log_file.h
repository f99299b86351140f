#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/contracts/file_identity.h"
#include "platform/contracts/output_file.h"

namespace ratiomon {

// A log as it is opened: for writing, without emptying it, so that the run's log can first be
// locked against a second run in the same folder and, when its own run never finished, kept
// before it is emptied, and so that a file of kept logs can be read before it is added to.
// Only a regular file is locked, read or emptied in place; a device or a FIFO (/dev/null as
// the log) is written as it comes. Failures raise Failure.
class LogFile {
 public:
  virtual ~LogFile() = default;

  // Whether it is a regular file.
  virtual bool regular() = 0;

  // Which file it is (FileIdentity::Kind::none for a log not yet created).
  virtual FileIdentity identity() = 0;

  // Takes this process's lock on the file, advisory: it keeps out only another run, which
  // takes the same lock; a reader or an editor still opens the file. When another process holds
  // it, raises Failure(permissionDenied) whose reason names that process as far as the system
  // tells it. Returns false when the file system has no locks (some network shares), and the
  // run goes on without one.
  virtual bool lock() = 0;

  // Reads up to buffer.size() bytes at `offset` of the file as it is before it is emptied;
  // returns how many came, 0 at the end (and always for a file that cannot be read, such as
  // a log this user may only write).
  virtual std::size_t readAt(std::int64_t offset, std::span<unsigned char> buffer) = 0;

  // Empties the file in place and hands it over for writing from its start. Called once. The
  // output shares the open file with this LogFile: the file, and the lock on it, stay until
  // both are gone, so that a holder who keeps the LogFile past the output's close() (the
  // nightly, which files the log before it lets the lock go) still has the lock, and readAt()
  // then reads what was written.
  virtual std::unique_ptr<OutputFile> empty() = 0;

  // Hands the file over for writing at its end, every write adding to what it holds, without
  // emptying it. Called once, instead of empty(); the LogFile is done with then.
  virtual std::unique_ptr<OutputFile> append() = 0;
};

}  // namespace ratiomon
