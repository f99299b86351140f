#pragma once

#include <functional>
#include <memory>

#include "platform/contracts/file_system.h"
#include "platform/contracts/stop_flag.h"

namespace ratiomon::testing {

// What every system's FileSystem does alike, written once and run by each system's own suite
// over its own file system: the two systems are never built into one program, so each suite
// has a test of its own name for each check, which calls it here. The checks report through
// the calling test; each makes the file systems it needs from the system's factory, handing
// it the stop flag the file system is to watch.
class FileSystemContract {
 public:
  using Factory = std::function<std::unique_ptr<FileSystem>(const StopFlag&)>;

  explicit FileSystemContract(Factory make) : make_(std::move(make)) {}

  // A read-only open of a missing file fails and creates nothing; of an existing file it reads
  // by position, refuses writes and leaves the bytes as they were.
  void readOnlyOpenNeverCreatesAndNeverWrites() const;

  // The log replaces an older and longer one, holds every byte written, also past its buffer,
  // and a second close does nothing more.
  void logIsCreatedOrEmptiedAndComplete() const;

  // A line written now is in the file at once, behind what was buffered before it, while later
  // lines wait in the buffer again: what a log entry needs to be named before its change is
  // made.
  void lineWrittenNowIsInTheFileBeforeTheClose() const;

  // A stop ends the reading of a configuration before the next read of the file, so one that
  // streams from a pipe or a device cannot hold a stopped run; what was read before is taken.
  void stopEndsTheReadingOfAFileBeforeItsNextRead() const;

  // A new file is made where no name is, and never over a file that is there, whose bytes stay.
  void aNewFileNeverGoesOverAFile() const;

  // Each line goes behind what the file holds, the first one into a file it creates.
  void aLineIsAddedBehindTheLast() const;

  // oneFile tells a user file's path that leads to a fixed name's file, there or still to be
  // created in the start folder, from one that does not, and changes nothing; `windowsNames`:
  // the system takes a name in either case and without its trailing dots and spaces.
  void oneFileTellsTheUserFileFromTheFixedFiles(bool windowsNames) const;

 private:
  Factory make_;
};

}  // namespace ratiomon::testing
