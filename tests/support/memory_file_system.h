#pragma once

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/contracts/file_system.h"

namespace ratiomon::testing {

// An InputFile over a string of bytes.
class MemoryInputFile final : public InputFile {
 public:
  explicit MemoryInputFile(std::string bytes, FileIdentity identity = {})
      : bytes_(std::move(bytes)), identity_(std::move(identity)) {}
  int readByte() override {
    return next_ < bytes_.size() ? static_cast<unsigned char>(bytes_[next_++]) : -1;
  }
  FileIdentity identity() override { return identity_; }
  // How many bytes have been taken, to show what a reader left unread.
  std::size_t consumed() const { return next_; }

 private:
  std::string bytes_;
  FileIdentity identity_;
  std::size_t next_ = 0;
};

// Files as byte strings by path. A file opened for output holds its bytes only once closed, as
// a buffered log does; every open, read and write is counted per path. Each path is a file of
// its own identity (a regular file that this user owns, of one name), unless a test gives it
// another: sameFile() makes two paths one file as far as identities tell, without sharing
// their bytes, which a run must never come to write.
class MemoryFileSystem final : public FileSystem {
 public:
  struct Counts {
    int opens = 0;
    int reads = 0;
    int writes = 0;
    int syncs = 0;
    int closes = 0;
  };

  void put(const std::string& path, std::string bytes) { files_[path] = std::move(bytes); }
  bool exists(const std::string& path) const override { return files_.count(path) != 0; }
  const std::string& get(const std::string& path) const { return files_.at(path); }
  const Counts& counts(const std::string& path) { return counts_[path]; }

  // Makes every open of this path fail.
  void refuse(const std::string& path) { refused_.push_back(path); }

  // Makes every open of this path for writing fail, as for a file this user may only read.
  void forbidWrites(const std::string& path) { writesForbidden_.push_back(path); }

  // Makes closes of an output file at this path fail as a full disk would, keeping what was
  // written buffered: every close, or only the first `failingCloses` of them.
  void fillDisk(const std::string& path, int failingCloses = std::numeric_limits<int>::max()) {
    full_[path] = failingCloses;
  }

  // Makes the log at this path held by another run: its lock() fails with this reason.
  void holdLock(const std::string& path, std::string reason) { held_[path] = std::move(reason); }

  // Puts the file at this path on a file system without locks: its lock() answers so.
  void withoutLocks(const std::string& path) { lockless_.push_back(path); }

  // Makes `alias` the same file as `path` by its identity.
  void sameFile(const std::string& path, const std::string& alias) {
    identities_[alias] = identityOf(path);
  }

  // Gives the file at this path the identity as changed by `change` (its owner, its links).
  template <typename Change>
  void identify(const std::string& path, Change change) {
    FileIdentity identity = identityOf(path);
    change(identity);
    identities_[path] = identity;
  }

  // The identity of the file at this path (FileIdentity::Kind::none when it is missing).
  FileIdentity identityOf(const std::string& path);

  // Makes the emptying of the log at this path fail, as a file system that refuses to cut it.
  void failEmptying(const std::string& path) { failedEmptying_.push_back(path); }

  // A run by root, and what its questions find.
  void asRoot(bool root) { root_ = root; }
  void untrustStart(UntrustedPlace place) { untrustedStart_ = std::move(place); }
  void untrustPath(const std::string& path, UntrustedPlace place) {
    untrustedPaths_[path] = std::move(place);
  }

  // Whether a log at this path is locked now: handed out by openLog and not yet dropped.
  bool locked(const std::string& path) const {
    return locks_.count(path) != 0 && locks_.at(path) > 0;
  }

  std::unique_ptr<InputFile> openInput(const std::string& path) override;
  std::unique_ptr<OutputFile> createOutput(const std::string& path) override;
  // Nothing when the path holds a file already.
  std::unique_ptr<OutputFile> createNew(const std::string& path) override;
  // A regular file, locked by its lock() until the log is dropped.
  std::unique_ptr<LogFile> openLog(const std::string& path) override;
  std::unique_ptr<OutputFile> openAppend(const std::string& path) override;
  std::unique_ptr<LogFile> inspectLog(const std::string& path) override;
  std::unique_ptr<SharedFile> openShared(const std::string& path) override;
  std::unique_ptr<SharedFile> openReadOnly(const std::string& path) override;
  void checkCreateOutput(const std::string& path) override { checkWritable(path); }
  void checkOpenShared(const std::string& path) override { checkWritable(path); }
  // A missing path is the fixed name it spells; an existing one, a file of the name's identity.
  bool oneFile(const std::string& path, const std::string& name) override {
    if (!exists(path)) {
      return path == name;
    }
    const FileIdentity atPath = identityOf(path);
    return atPath.kind == FileIdentity::Kind::regular && atPath.sameFile(identityOf(name));
  }
  bool runsAsRoot() const override { return root_; }
  std::optional<UntrustedPlace> untrustedStart() override { return untrustedStart_; }
  std::optional<UntrustedPlace> untrustedPath(const std::string& path) override;

 private:
  bool refusedPath(const std::string& path) const;
  // Raises what an open of this path for writing meets.
  void checkWritable(const std::string& path) const;
  // The bytes of a file that must exist, counting the open; refused and missing paths fail.
  std::string& existing(const std::string& path);

  std::map<std::string, std::string> files_;
  std::map<std::string, Counts> counts_;
  std::vector<std::string> refused_;
  std::vector<std::string> writesForbidden_;
  std::map<std::string, int> full_;  // closes still to fail, by path
  std::map<std::string, std::string> held_;
  std::vector<std::string> lockless_;
  std::map<std::string, int> locks_;  // this run's locks, by path
  std::map<std::string, FileIdentity> identities_;
  std::map<std::string, std::uint64_t> numbers_;  // each path's file number, once asked
  std::vector<std::string> failedEmptying_;
  bool root_ = false;
  std::optional<UntrustedPlace> untrustedStart_;
  std::map<std::string, UntrustedPlace> untrustedPaths_;
};

}  // namespace ratiomon::testing
