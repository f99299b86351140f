#pragma once

#include <memory>
#include <string>

#include "platform/contracts/output_file.h"

namespace ratiomon {

// What the nightly changes in a folder beyond the files a run opens: it makes its archive
// folder, files each night under a name no other file has, puts a finished copy in the place of
// the last one, and removes what it has moved. Failures raise Failure with the system's words.
// The system's own are PosixFileSystem (posix/) and WindowsFileSystem (windows/).
class FolderChanges {
 public:
  virtual ~FolderChanges() = default;

  // Makes the folder when it is missing; one already there is left as it is. Something that is
  // no folder in its place is a failure.
  virtual void makeFolder(const std::string& path) = 0;

  // Creates a file for writing that must not exist yet. Returns nothing, and changes nothing,
  // when anything of that name is there already: no file is ever written over by it, also when
  // another process takes the name at the same moment.
  virtual std::unique_ptr<OutputFile> createNew(const std::string& path) = 0;

  // Puts the file `from` in the place of `to` in one step, replacing `to`, and makes the change
  // durable: a reader or a power cut finds the old file whole or the new one whole.
  virtual void replace(const std::string& from, const std::string& to) = 0;

  // Removes the file; one that is not there is no failure.
  virtual void remove(const std::string& path) = 0;
};

}  // namespace ratiomon
