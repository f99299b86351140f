#pragma once

#include <memory>
#include <string>

#include "platform/contracts/input_file.h"
#include "platform/contracts/log_file.h"
#include "platform/contracts/output_file.h"
#include "platform/contracts/shared_file.h"

namespace ratiomon {

// The files the run needs, by the ways it opens them. Abstract so tests can hand the run files
// in memory or files that fail on cue; the system's own are PosixFileSystem (posix/) and
// WindowsFileSystem (windows/), and the preview's PreviewFileSystem sits on either. Every open
// that does not succeed raises Failure.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file for reading as text.
  virtual std::unique_ptr<InputFile> openInput(const std::string& path) = 0;

  // Creates a file for writing, emptying it when it exists.
  virtual std::unique_ptr<OutputFile> createOutput(const std::string& path) = 0;

  // Opens the run's log for writing without emptying it, creating it empty when it is missing.
  virtual std::unique_ptr<LogFile> openLog(const std::string& path) = 0;

  // Opens a file for writing at its end, creating it empty when it is missing: every write
  // adds to what it holds.
  virtual std::unique_ptr<OutputFile> openAppend(const std::string& path) = 0;

  // Opens a file for shared reading and writing, creating it empty when it is missing.
  virtual std::unique_ptr<SharedFile> openShared(const std::string& path) = 0;

  // Opens an existing file for reading by position only; a missing file is not created. A
  // write to it fails.
  virtual std::unique_ptr<SharedFile> openReadOnly(const std::string& path) = 0;

  // Raise the Failure that createOutput(path) or openShared(path) would raise now, if any,
  // with the system's reason, without opening, creating or changing anything: what a preview
  // asks about the files a run will write. They judge by the access this process has to the
  // file, or to its folder when the file is missing.
  virtual void checkCreateOutput(const std::string& path) = 0;
  virtual void checkOpenShared(const std::string& path) = 0;

  // Raise the Failure that LogFile::lock() on the log at `path` would raise now, another
  // process holding its lock, without taking it and without creating anything; a missing file
  // or one that is not regular is held by nobody.
  virtual void checkLogLock(const std::string& path) = 0;

  // Whether anything stands at path now that an open could find (a file, a folder, a
  // device), asked without opening it: what a run asks before it opens, and so may create,
  // the user file.
  virtual bool exists(const std::string& path) const = 0;
};

}  // namespace ratiomon
