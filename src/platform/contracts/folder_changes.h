#pragma once

#include <string>

namespace ratiomon {

// What the nightly changes in the names of a folder, which no open of a file does: it makes
// its archive folder, puts a finished copy in the place of the last one, and removes what it
// has moved. Every file it writes is opened through the FileSystem (createNew, openAppend), by
// the rules of fixed names. The paths here are fixed names too, relative to the start folder:
// their folders are never taken through a link, and a link in the last part is never followed
// (a link that stands in a folder's place is no folder). Failures raise Failure with the
// system's words. The system's own are PosixFileSystem (posix/) and WindowsFileSystem
// (windows/).
class FolderChanges {
 public:
  virtual ~FolderChanges() = default;

  // Makes the folder when it is missing, durably; one already there is left as it is. Something
  // that is no folder in its place (a file, a link, a junction) is a failure. On Windows the
  // folder is held from then on so that nobody can rename or remove it while the program runs.
  virtual void makeFolder(const std::string& path) = 0;

  // Puts the file `from` in the place of `to` in one step, replacing `to`, and makes the change
  // durable: a reader or a power cut finds the old file whole or the new one whole.
  virtual void replace(const std::string& from, const std::string& to) = 0;

  // Removes the name; one that is not there is no failure. A link is removed, never what it
  // leads to.
  virtual void remove(const std::string& path) = 0;
};

}  // namespace ratiomon
