/*
 * Keeps each file as a string under its path and hands out file objects that refer straight to it,
 * so that what one object sends, another reads at once. Failures and held locks prepared for a
 * path are looked up when it is opened, and the objects count their reads, writes, syncs and
 * closes under the same path. Because they refer to the strings and counts and do not copy them,
 * the objects must not outlive the MemoryFileSystem.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "platform/common/discarded_output.h"
#include "runtime/failure.h"

namespace ratiomon::testing {

namespace {

// Text waits in pending_ until writeNow, sync or close moves it to the file. There is no flush on
// destruction: what is still pending then is lost.
class MemoryOutputFile final : public OutputFile {
 public:
  MemoryOutputFile(std::string& target, MemoryFileSystem::Counts& counts, int* failingCloses)
      : target_(target), counts_(counts), failingCloses_(failingCloses) {}
  void write(std::string_view bytes) override { pending_.append(bytes); }
  // Sent bytes are in the file at once, as in a real one.
  void writeNow(std::string_view bytes) override {
    // Added to the buffer first, so that earlier text stays in front: write("A"), write("B") and
    // writeNow("C") put "ABC" in the file and count as one write.
    pending_.append(bytes);
    target_ += pending_;
    pending_.clear();
    ++counts_.writes;
  }
  void sync() override {
    target_ += pending_;
    pending_.clear();
    ++counts_.syncs;
  }
  void close() override {
    // The number belongs to the path and not to this object, so it runs on over later opens: with
    // 2, the first two closes throw and the third succeeds. A failed close keeps pending_ and is
    // not counted, so a repeated one can still send everything.
    if (failingCloses_ != nullptr && *failingCloses_ > 0) {
      --*failingCloses_;
      throw Failure(FailureKind::diskFull);
    }
    target_ += pending_;
    pending_.clear();
    ++counts_.closes;
  }

 private:
  std::string& target_;
  MemoryFileSystem::Counts& counts_;
  int* failingCloses_;
  std::string pending_;
};

// Up to buffer.size() bytes of `bytes` from `offset` on, as a positioned read gives them: 0 at
// or past the end.
std::size_t copyOut(const std::string& bytes, std::int64_t offset, std::span<std::uint8_t> buffer) {
  // A negative offset such as -1 turns into a huge one here and so reads as past the end.
  const auto at = static_cast<std::size_t>(offset);
  if (at >= bytes.size()) {
    return 0;
  }
  // With ten bytes, offset 8 and a buffer of four, this is min(4, 2) = 2.
  const std::size_t got = std::min(buffer.size(), bytes.size() - at);
  std::memcpy(buffer.data(), bytes.data() + at, got);
  return got;
}

// Has no buffer: writeAt changes the string directly, so sync and close have nothing to move and
// only count.
class MemorySharedFile final : public SharedFile {
 public:
  MemorySharedFile(std::string& bytes, MemoryFileSystem::Counts& counts, FileIdentity identity,
                   bool readOnly = false)
      : bytes_(bytes), counts_(counts), identity_(std::move(identity)), readOnly_(readOnly) {}
  std::int64_t length() override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t readAt(std::int64_t offset, std::span<std::uint8_t> buffer) override {
    ++counts_.reads;
    return copyOut(bytes_, offset, buffer);
  }
  void writeAt(std::int64_t offset, std::span<const std::uint8_t> bytes) override {
    // Refused before anything is counted or changed.
    if (readOnly_) {
      throw Failure(FailureKind::permissionDenied);
    }
    ++counts_.writes;
    const auto at = static_cast<std::size_t>(offset);
    // A write past the end fills the gap with zero bytes: two bytes at offset 6 of a file of four
    // make it eight long, with zeros at 4 and 5.
    if (bytes_.size() < at + bytes.size()) {
      bytes_.resize(at + bytes.size(), '\0');
    }
    std::memcpy(bytes_.data() + at, bytes.data(), bytes.size());
  }
  void sync() override { ++counts_.syncs; }
  FileIdentity identity() override { return identity_; }
  void close() override { ++counts_.closes; }

 private:
  std::string& bytes_;
  MemoryFileSystem::Counts& counts_;
  FileIdentity identity_;
  bool readOnly_;
};

// Holds the log's lock from lock() until it is dropped, whether as a LogFile or, once emptied,
// as its output.
class HeldLock {
 public:
  explicit HeldLock(int& count) : count_(count) {}
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() { release(); }
  void take() {
    // A second take adds nothing, and release takes off only what was added, so a close followed
    // by the destructor lowers the path's count once.
    if (!taken_) {
      taken_ = true;
      ++count_;
    }
  }
  void release() {
    if (taken_) {
      taken_ = false;
      --count_;
    }
  }

 private:
  int& count_;
  bool taken_ = false;
};

class LockedOutput final : public OutputFile {
 public:
  LockedOutput(std::unique_ptr<OutputFile> output, std::unique_ptr<HeldLock> lock)
      : output_(std::move(output)), lock_(std::move(lock)) {}
  void write(std::string_view bytes) override { output_->write(bytes); }
  void writeNow(std::string_view bytes) override { output_->writeNow(bytes); }
  void sync() override { output_->sync(); }
  void close() override {
    // The text is in the file before the lock is given up. When this close throws, the lock stays
    // taken until a later close succeeds or the object goes.
    output_->close();
    lock_->release();
  }

 private:
  std::unique_ptr<OutputFile> output_;
  std::unique_ptr<HeldLock> lock_;
};

class MemoryLogFile final : public LogFile {
 public:
  struct Setting {
    FileIdentity identity;
    const std::string* held = nullptr;
    bool lockless = false;
    bool failEmptying = false;
  };

  MemoryLogFile(std::string& bytes, std::unique_ptr<OutputFile> output, Setting setting, int& locks)
      : bytes_(bytes),
        output_(std::move(output)),
        setting_(std::move(setting)),
        lock_(std::make_unique<HeldLock>(locks)) {}
  bool regular() override { return true; }
  FileIdentity identity() override { return setting_.identity; }
  bool lock() override {
    // Looked at before lockless, so a path prepared as both throws. A held log is a Failure with
    // the text stored for it, while a missing lock is only the answer false.
    if (setting_.held != nullptr) {
      throw Failure(FailureKind::permissionDenied, *setting_.held);
    }
    if (setting_.lockless) {
      return false;
    }
    lock_->take();
    return true;
  }
  std::size_t readAt(std::int64_t offset, std::span<unsigned char> buffer) override {
    return copyOut(bytes_, offset, buffer);
  }
  std::unique_ptr<OutputFile> empty() override {
    // Thrown before anything is cleared or moved: the log keeps its bytes, its output and its
    // lock, and append() can still be called.
    if (setting_.failEmptying) {
      throw Failure(FailureKind::pathFileAccess, "Input/output error");
    }
    bytes_.clear();
    // The output and the lock move into the result, which leaves this object without them: empty()
    // or append() can be called once, and lock() not after either.
    return std::make_unique<LockedOutput>(std::move(output_), std::move(lock_));
  }
  std::unique_ptr<OutputFile> append() override {
    return std::make_unique<LockedOutput>(std::move(output_), std::move(lock_));
  }

 private:
  std::string& bytes_;
  std::unique_ptr<OutputFile> output_;
  Setting setting_;
  std::unique_ptr<HeldLock> lock_;
};

// A log looked at: read where it lies, its lock asked about, nothing written.
class InspectedLog final : public LogFile {
 public:
  InspectedLog(const std::string* bytes, FileIdentity identity, const std::string* held)
      : bytes_(bytes), identity_(std::move(identity)), held_(held) {}
  bool regular() override { return true; }
  FileIdentity identity() override { return identity_; }
  bool lock() override {
    if (held_ != nullptr) {
      throw Failure(FailureKind::permissionDenied, *held_);
    }
    // Nothing is taken, so the path's count of locks stays as it is.
    return true;
  }
  std::size_t readAt(std::int64_t offset, std::span<unsigned char> buffer) override {
    // A null pointer stands for a path without a file, which reads as an empty one.
    return bytes_ == nullptr ? 0 : copyOut(*bytes_, offset, buffer);
  }
  std::unique_ptr<OutputFile> empty() override { return std::make_unique<DiscardedOutput>(); }
  std::unique_ptr<OutputFile> append() override { return std::make_unique<DiscardedOutput>(); }

 private:
  const std::string* bytes_;
  FileIdentity identity_;
  const std::string* held_;
};

}  // namespace

FileIdentity MemoryFileSystem::identityOf(const std::string& path) {
  // An identity given for the path wins, even when there is no file.
  if (const auto given = identities_.find(path); given != identities_.end()) {
    return given->second;
  }
  FileIdentity identity;
  // Asked with count(), since files_[path] would create the file.
  if (files_.count(path) == 0) {
    return identity;
  }
  // emplace leaves a number that is already there, so a path keeps its own: the first path asked
  // about gets 1, the second 2, and the first again 1.
  const auto number = numbers_.emplace(path, numbers_.size() + 1).first;
  identity.kind = FileIdentity::Kind::regular;
  identity.volume = 1;
  identity.indexLow = number->second;
  return identity;
}

std::unique_ptr<LogFile> MemoryFileSystem::openLog(const std::string& path) {
  checkWritable(path);
  ++counts_[path].opens;
  const auto full = full_.find(path);
  const auto held = held_.find(path);
  // Creates a missing file and keeps the bytes of one that is there. It has to come before
  // identityOf, which gives a path without a file only the default identity.
  std::string& bytes = files_[path];
  MemoryLogFile::Setting setting;
  setting.identity = identityOf(path);
  setting.held = held == held_.end() ? nullptr : &held->second;
  setting.lockless = std::find(lockless_.begin(), lockless_.end(), path) != lockless_.end();
  setting.failEmptying =
      std::find(failedEmptying_.begin(), failedEmptying_.end(), path) != failedEmptying_.end();
  return std::make_unique<MemoryLogFile>(
      bytes,
      std::make_unique<MemoryOutputFile>(bytes, counts_[path],
                                         full == full_.end() ? nullptr : &full->second),
      std::move(setting), locks_[path]);
}

std::unique_ptr<OutputFile> MemoryFileSystem::openAppend(const std::string& path) {
  checkWritable(path);
  ++counts_[path].opens;
  const auto full = full_.find(path);
  return std::make_unique<MemoryOutputFile>(files_[path], counts_[path],
                                            full == full_.end() ? nullptr : &full->second);
}

std::unique_ptr<LogFile> MemoryFileSystem::inspectLog(const std::string& path) {
  // Only lookups here: a missing log is not created, and the look is not counted as an open.
  const auto found = files_.find(path);
  const auto held = held_.find(path);
  return std::make_unique<InspectedLog>(found == files_.end() ? nullptr : &found->second,
                                        identityOf(path),
                                        held == held_.end() ? nullptr : &held->second);
}

std::optional<UntrustedPlace> MemoryFileSystem::untrustedPath(const std::string& path) {
  const auto found = untrustedPaths_.find(path);
  if (found == untrustedPaths_.end()) {
    return std::nullopt;
  }
  return found->second;
}

bool MemoryFileSystem::refusedPath(const std::string& path) const {
  return std::find(refused_.begin(), refused_.end(), path) != refused_.end();
}

// Covers the opens that may write. A path that is only forbidden for writing still passes
// existing() and can be read.
void MemoryFileSystem::checkWritable(const std::string& path) const {
  if (refusedPath(path) ||
      std::find(writesForbidden_.begin(), writesForbidden_.end(), path) != writesForbidden_.end()) {
    throw Failure(FailureKind::permissionDenied, "Permission denied");
  }
}

std::string& MemoryFileSystem::existing(const std::string& path) {
  // Comes before the search, so a refused path reports permissionDenied even when there is no
  // file. An open is counted only after both checks.
  if (refusedPath(path)) {
    throw Failure(FailureKind::permissionDenied);
  }
  const auto found = files_.find(path);
  if (found == files_.end()) {
    throw Failure(FailureKind::fileNotFound);
  }
  ++counts_[path].opens;
  return found->second;
}

std::unique_ptr<InputFile> MemoryFileSystem::openInput(const std::string& path) {
  return std::make_unique<MemoryInputFile>(existing(path), identityOf(path));
}

std::unique_ptr<OutputFile> MemoryFileSystem::createOutput(const std::string& path) {
  checkWritable(path);
  ++counts_[path].opens;
  // The old text goes at the open and not at the close, so it is lost even when the close then
  // fails.
  files_[path].clear();
  const auto full = full_.find(path);
  return std::make_unique<MemoryOutputFile>(files_[path], counts_[path],
                                            full == full_.end() ? nullptr : &full->second);
}

std::unique_ptr<OutputFile> MemoryFileSystem::createNew(const std::string& path) {
  // A taken name gives null before checkWritable is reached, so it does not throw even where
  // writing is forbidden.
  if (exists(path)) {
    return nullptr;
  }
  return createOutput(path);
}

std::unique_ptr<SharedFile> MemoryFileSystem::openShared(const std::string& path) {
  checkWritable(path);
  ++counts_[path].opens;
  // Makes an empty file where there is none, before its identity is asked for below.
  std::string& bytes = files_[path];
  return std::make_unique<MemorySharedFile>(bytes, counts_[path], identityOf(path));
}

}  // namespace ratiomon::testing

namespace ratiomon::testing {

std::unique_ptr<SharedFile> MemoryFileSystem::openReadOnly(const std::string& path) {
  // Throws for a missing file where openShared would create it.
  std::string& bytes = existing(path);
  return std::make_unique<MemorySharedFile>(bytes, counts_[path], identityOf(path), true);
}

}  // namespace ratiomon::testing
