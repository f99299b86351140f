#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/common/forwarding_file_system.h"

namespace ratiomon {

// The one place that knows every file a program has opened, over the file system it is given:
// each file is taken by its identity (FileIdentity) as it is opened, and a second name for a
// file opened before (a hard or symbolic link, line 1 of RATIOMON.CFG naming the log, another
// case or an 8.3 name on Windows) is refused with Failure(sameFile) before anything is read,
// written, emptied or added through it. A file that was closed again (RATIOMON.CFG, once read)
// still counts. Two names of one character device are let be: a device holds nothing that
// could be lost.
//
// It also refuses a log or the user file that has more than one name (hard links), in a run
// by root and where another user owns it: another name for it may have been planted where only
// its owner can look, and what the run writes would go there too. A sysop's own snapshot of
// the board (cp -al) is the sysop's own, and passes.
//
// Every program of the project opens its files through one of these, so that a file a later
// change adds is held apart from the others without a check of its own.
class DistinctFiles final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  // The names under which one file was opened twice: the first name and the second. A path is
  // the user file's (opened by openShared or openReadOnly); every other name is a fixed one.
  struct Clash {
    std::string first;
    bool firstIsPath = false;
    std::string second;
    bool secondIsPath = false;
  };

  // The clash that was refused, if one was.
  const std::optional<Clash>& clash() const { return clash_; }

  // Forgets the file opened under the fixed name `name`, which the program has removed and
  // closed: the system may give its number to a file made after it.
  void removed(const std::string& name);

  // Takes `names`, the program's own fixed names, as files that the user file must never be,
  // whether the program opens them tonight or not: from now on a path given to openShared or
  // openReadOnly that leads to one of them (FileSystem::oneFile), present or to be created, is
  // refused with Failure(sameFile), the path named first, before it is opened or created.
  void reserve(std::vector<std::string> names) { reserved_ = std::move(names); }

  std::unique_ptr<InputFile> openInput(const std::string& path) override;
  // Its output tells no identity either, and what stands at the name is emptied: it is taken
  // before it is opened, so that a journal or a log that is another name of the user file is
  // refused before it is emptied.
  std::unique_ptr<OutputFile> createOutput(const std::string& path) override;
  std::unique_ptr<LogFile> openLog(const std::string& path) override;
  // Its output tells no identity, so the file is taken by what stands at the name right before
  // it is opened; a new one, by what stands there right after it is created.
  std::unique_ptr<OutputFile> openAppend(const std::string& path) override;
  std::unique_ptr<OutputFile> createNew(const std::string& path) override;
  std::unique_ptr<LogFile> inspectLog(const std::string& path) override;
  std::unique_ptr<SharedFile> openShared(const std::string& path) override;
  std::unique_ptr<SharedFile> openReadOnly(const std::string& path) override;
  std::unique_ptr<SharedFile> openFixedReadOnly(const std::string& path) override;

 private:
  struct Opened {
    std::string name;
    bool isPath;
    FileIdentity identity;
  };

  // Takes the file opened under `name`, or raises the refusal; `written`: a file the run
  // writes, for which the rule about its other names holds too.
  template <typename File>
  std::unique_ptr<File> admitted(std::unique_ptr<File> file, const std::string& name, bool isPath,
                                 bool written);
  void admit(const std::string& name, bool isPath, const FileIdentity& identity);
  void admitNames(const FileIdentity& identity) const;
  // Raises the refusal of a user file at `path` that is one of the reserved names.
  void refuseReserved(const std::string& path);

  std::vector<Opened> opened_;
  std::vector<std::string> reserved_;
  std::optional<Clash> clash_;
};

}  // namespace ratiomon
