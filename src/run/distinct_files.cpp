/*
 * Stands in front of the file system inner_ and refuses a file that a run already has open under
 * another name. The open methods take the identity of the file, have admit compare it with those
 * in opened_, and hand the file on only if it passes; files opened as written must also pass
 * admitNames. A refusal is thrown as a Failure.
 */
#include "run/distinct_files.h"

#include <vector>

#include "runtime/failure.h"

namespace ratiomon {

namespace {

// Callers set clash_ before they come here: the exception carries only fixed words, and the two
// names are to be had from clash_ alone.
[[noreturn]] void refuseClash() {
  throw Failure(FailureKind::sameFile, "it is a file this run has open under another name");
}

}  // namespace

void DistinctFiles::admit(const std::string& name, bool isPath, const FileIdentity& identity) {
  // A device is neither compared nor recorded, so two names may lead to the same one.
  if (identity.kind == FileIdentity::Kind::device) {
    return;
  }
  for (const Opened& opened : opened_) {
    // The same name for the same use is the same file opened again, not a second name.
    if (opened.name == name && opened.isPath == isPath) {
      // This goes on to the next entry and does not return, since the name may lead to another
      // file by now, which still has to be compared with the rest.
      continue;
    }
    if (opened.identity.sameFile(identity)) {
      clash_ = Clash{opened.name, opened.isPath, name, isPath};
      refuseClash();
    }
  }
  opened_.push_back({name, isPath, identity});
}

// opened_ cannot catch a path that names a reserved file not opened yet, so the path is held
// against the reserved names before it is opened at all.
void DistinctFiles::refuseReserved(const std::string& path) {
  for (const std::string& name : reserved_) {
    if (inner_.oneFile(path, name)) {
      clash_ = Clash{path, true, name, false};
      refuseClash();
    }
  }
}

// Forgets a fixed name whose file is gone, so that its old identity refuses nothing later. A name
// opened twice has two entries and both go; entries for a path stay.
void DistinctFiles::removed(const std::string& name) {
  std::erase_if(opened_,
                [&name](const Opened& opened) { return opened.name == name && !opened.isPath; });
}

void DistinctFiles::admitNames(const FileIdentity& identity) const {
  if (identity.kind != FileIdentity::Kind::regular || identity.links <= 1) {
    return;
  }
  // A file with 2 links and no other owner passes for an ordinary user but is refused for root;
  // with another owner it is refused for both.
  if (!inner_.runsAsRoot() && identity.otherOwner.empty()) {
    return;
  }
  const std::string names = "it has " + std::to_string(identity.links) + " names (hard links)";
  throw Failure(FailureKind::permissionDenied,
                identity.otherOwner.empty()
                    ? names +
                          ", and a run by root does not write a file another name may "
                          "have been planted for"
                    : names + " and belongs to the user \"" + identity.otherOwner +
                          "\", who may have planted another name for it");
}

template <typename File>
std::unique_ptr<File> DistinctFiles::admitted(std::unique_ptr<File> file, const std::string& name,
                                              bool isPath, bool written) {
  // The file is owned here while it is checked, so if either check throws it is released and never
  // reaches the caller.
  const FileIdentity identity = file->identity();
  admit(name, isPath, identity);
  if (written) {
    admitNames(identity);
  }
  return file;
}

std::unique_ptr<InputFile> DistinctFiles::openInput(const std::string& path) {
  return admitted(inner_.openInput(path), path, false, false);
}

std::unique_ptr<LogFile> DistinctFiles::openLog(const std::string& path) {
  return admitted(inner_.openLog(path), path, false, true);
}

std::unique_ptr<OutputFile> DistinctFiles::createOutput(const std::string& path) {
  // The inspected file serves only for its identity and is dropped at the end of this statement,
  // so a refusal comes before createOutput is called.
  static_cast<void>(admitted(inner_.inspectLog(path), path, false, true));
  return inner_.createOutput(path);
}

std::unique_ptr<OutputFile> DistinctFiles::openAppend(const std::string& path) {
  static_cast<void>(admitted(inner_.inspectLog(path), path, false, true));
  return inner_.openAppend(path);
}

std::unique_ptr<OutputFile> DistinctFiles::createNew(const std::string& path) {
  std::unique_ptr<OutputFile> file = inner_.createNew(path);
  // The check follows the creation here, since a new file has no identity before it is made. A
  // null result has nothing to check and goes back as it is.
  if (file) {
    static_cast<void>(admitted(inner_.inspectLog(path), path, false, true));
  }
  return file;
}

std::unique_ptr<LogFile> DistinctFiles::inspectLog(const std::string& path) {
  return admitted(inner_.inspectLog(path), path, false, true);
}

std::unique_ptr<SharedFile> DistinctFiles::openShared(const std::string& path) {
  refuseReserved(path);
  return admitted(inner_.openShared(path), path, true, true);
}

std::unique_ptr<SharedFile> DistinctFiles::openReadOnly(const std::string& path) {
  refuseReserved(path);
  // Counts as written, as in openShared, so hard links that bar a file there bar it here too.
  return admitted(inner_.openReadOnly(path), path, true, true);
}

// A fixed name, not a path: it skips the reserved names and the check of hard links, but still
// clashes with a file already open.
std::unique_ptr<SharedFile> DistinctFiles::openFixedReadOnly(const std::string& path) {
  return admitted(inner_.openFixedReadOnly(path), path, false, false);
}

}  // namespace ratiomon
