#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/contracts/input_file.h"
#include "platform/contracts/log_file.h"
#include "platform/contracts/output_file.h"
#include "platform/contracts/shared_file.h"
#include "platform/contracts/untrusted_place.h"

namespace ratiomon {

// The files the run needs, by the ways it opens them. Abstract so tests can hand the run files
// in memory or files that fail on cue; the system's own are PosixFileSystem (posix/) and
// WindowsFileSystem (windows/), and the preview's PreviewFileSystem sits on either. Every open
// that does not succeed raises Failure.
//
// Names and paths. The folder the program was started in is opened once, when the file system
// is made, and every relative name is taken from it, whatever becomes of the current folder.
// The program's own fixed names (RATIOMON.CFG, the logs, every later one) go to openInput,
// createOutput, createNew, openLog, openAppend, inspectLog, openFixedReadOnly and
// checkCreateOutput; the user file's path, as the sysop wrote it, to openShared, openReadOnly,
// checkOpenShared and exists. For both, a symbolic link (on Windows a reparse point) in the last
// part is not followed, unless it belongs to the user this process runs as, in a folder nobody
// else may write, and leads to a regular file, a character device or a FIFO; any other link
// there raises Failure(permissionDenied) naming the link and its owner, and one that leads
// nowhere Failure(fileNotFound): nothing is created through a link. The folders of a relative
// fixed name (the nightly's logs/) are never taken through a link; those of the user file's
// path are taken as the system finds them.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file for reading as text.
  virtual std::unique_ptr<InputFile> openInput(const std::string& path) = 0;

  // Creates a file for writing, emptying it when it exists.
  virtual std::unique_ptr<OutputFile> createOutput(const std::string& path) = 0;

  // Opens a log for writing without emptying it, creating it empty when it is missing: the
  // run's log, or a file that logs are added to (LogFile::append).
  virtual std::unique_ptr<LogFile> openLog(const std::string& path) = 0;

  // Creates a file for writing that must not exist yet, and makes its name durable. Returns
  // nothing, and changes nothing, when anything of that name is there already, a link included:
  // no file is ever written over by it, also when another process takes the name at the same
  // moment (the nightly's dated files).
  virtual std::unique_ptr<OutputFile> createNew(const std::string& path) = 0;

  // Opens a file for writing at its end, creating it empty when it is missing: every write
  // adds to what it holds (a line of the nightly's record of nights). A send that cannot add
  // all its bytes (a full disk) takes back what it added, unless another process added to the
  // file behind it, so that no line is left cut short.
  virtual std::unique_ptr<OutputFile> openAppend(const std::string& path) = 0;

  // The log at `path` as openLog would find it, for looking only: what a preview asks. Nothing
  // is created, emptied, locked or written, and only a regular file is read; a missing log is
  // the empty regular file a run would create, of no identity (FileIdentity::Kind::none). Its
  // lock() raises what the run's lock() would raise now, another process holding the lock,
  // without taking it; its empty() and append() hand out output that takes nothing.
  virtual std::unique_ptr<LogFile> inspectLog(const std::string& path) = 0;

  // Opens a file for shared reading and writing, creating it empty when it is missing.
  virtual std::unique_ptr<SharedFile> openShared(const std::string& path) = 0;

  // Opens an existing file for reading by position only; a missing file is not created. A
  // write to it fails.
  virtual std::unique_ptr<SharedFile> openReadOnly(const std::string& path) = 0;

  // openReadOnly for one of the program's own fixed names (a journal, read back by position),
  // taken by the rules of a fixed name. A file system that tells the two kinds of name apart
  // in no other way (one in memory) may read it as openReadOnly does.
  virtual std::unique_ptr<SharedFile> openFixedReadOnly(const std::string& path) {
    return openReadOnly(path);
  }

  // Raise the Failure that createOutput(path) or openShared(path) would raise now, if any,
  // with the system's reason, without opening, creating or changing anything: what a preview
  // asks about the files a run will write. They judge by the access this process has to the
  // file, or to its folder when the file is missing. A FIFO is asked by opening it for
  // writing without waiting, as a run opens it, and closing it at once: that alone tells
  // whether anybody reads it.
  virtual void checkCreateOutput(const std::string& path) = 0;
  virtual void checkOpenShared(const std::string& path) = 0;

  // Whether anything stands at path now that an open could find (a file, a folder, a
  // device), asked without opening it: what a run asks before it opens, and so may create,
  // the user file.
  virtual bool exists(const std::string& path) const = 0;

  // Whether the user file's `path` and the program's fixed name `name` lead to one file, asked
  // without opening, creating or changing anything, so that a user file that is one of the
  // program's own files is refused before it is opened, also where it is missing and a run
  // would create it, and also where tonight's run would not open that file. Where something
  // stands at `path`: whether it and what `name` leads to are one regular file, links followed
  // as an open follows them. Where nothing stands at `path`: whether the file a run would create
  // there is the one `name` would then lead to: `path` names it in the start folder by the
  // same name, or by a name that folder takes for it (ASCII letters of the other case on
  // Windows and on FAT and exFAT volumes; on Windows trailing dots and spaces too). False where
  // it cannot be told: the open that follows says what it meets.
  virtual bool oneFile(const std::string& path, const std::string& name) = 0;

  // Whether this process has root's rights over files (Unix); false on Windows, where an
  // elevated run gets the rules about links and distinct files, and no look at access lists.
  virtual bool runsAsRoot() const = 0;

  // For a run by root: the first place, from / down, at which a user other than root could
  // have planted a name the run would take. untrustedStart() asks of the start folder and the
  // folders above it; untrustedPath(path) of every folder on the way to the user file at
  // `path` (relative to the start folder) and of the file itself, links followed where only
  // root could have made them. A folder passes when root owns it and nobody else may write it;
  // a folder above the start folder or the user file's folder passes also when root owns it
  // and it is sticky (as /tmp is) and root owns the next folder, since the sticky bit keeps
  // others from renaming what they do not own. The start folder, the user file's own folder
  // and the user file pass only when root owns them and nobody else may write them. Nothing
  // when every place passes, when a folder is missing (the open will say so), and in a run
  // that is not root's.
  virtual std::optional<UntrustedPlace> untrustedStart() = 0;
  virtual std::optional<UntrustedPlace> untrustedPath(const std::string& path) = 0;
};

}  // namespace ratiomon
