/*
 * Wraps another file system so that a test can number its calls and make chosen ones fail. Each
 * open is counted and returns a wrapper around the inner file, and the wrapper reports its own
 * operations to the same enter method, so opens, reads, writes and closes share one sequence.
 * enter records the call, tells onCall, and then lets it pass, throws, or asks for a short write.
 * The wrappers refer back to the FaultyFileSystem, which must outlive them.
 */
#include "support/faulty_file_system.h"

#include <algorithm>

#include "platform/common/stream_log_file.h"

namespace ratiomon::testing {

namespace {

using Operation = FaultyFileSystem::Operation;
using Verdict = FaultyFileSystem::Verdict;

class FaultyInputFile final : public InputFile {
 public:
  FaultyInputFile(FaultyFileSystem& files, std::string path, std::unique_ptr<InputFile> inner)
      : files_(files), path_(std::move(path)), inner_(std::move(inner)) {}
  int readByte() override {
    // Each byte read is a call of its own, so a fault can fall at a chosen byte of the input.
    files_.enter(Operation::readByte, path_);
    return inner_->readByte();
  }
  // Not counted, so asking for the identity does not shift the numbers of later calls.
  FileIdentity identity() override { return inner_->identity(); }

 private:
  FaultyFileSystem& files_;
  std::string path_;
  std::unique_ptr<InputFile> inner_;
};

class FaultyOutputFile final : public OutputFile {
 public:
  FaultyOutputFile(FaultyFileSystem& files, std::string path, std::unique_ptr<OutputFile> inner)
      : files_(files), path_(std::move(path)), inner_(std::move(inner)) {}
  // A buffered file takes the bytes before it tries to send any, so a write that fails has
  // still taken them, as the real log file does.
  void write(std::string_view bytes) override {
    inner_->write(bytes);
    files_.enter(Operation::writeOutput, path_);
  }
  // Counted as a write; one that fails leaves the bytes buffered and sends nothing.
  void writeNow(std::string_view bytes) override {
    inner_->write(bytes);
    files_.enter(Operation::writeOutput, path_);
    // The bytes were already handed over above, so the empty argument sends them on without adding
    // them twice.
    inner_->writeNow({});
  }
  void sync() override {
    files_.enter(Operation::syncOutput, path_);
    inner_->sync();
  }
  void close() override {
    // When this throws, the inner file has not been closed; it lives on until the wrapper is
    // destroyed.
    files_.enter(Operation::closeOutput, path_);
    inner_->close();
  }

 private:
  FaultyFileSystem& files_;
  std::string path_;
  std::unique_ptr<OutputFile> inner_;
};

class FaultySharedFile final : public SharedFile {
 public:
  FaultySharedFile(FaultyFileSystem& files, std::string path, std::unique_ptr<SharedFile> inner)
      : files_(files), path_(std::move(path)), inner_(std::move(inner)) {}
  std::int64_t length() override {
    files_.enter(Operation::length, path_);
    return inner_->length();
  }
  std::size_t readAt(std::int64_t offset, std::span<std::uint8_t> buffer) override {
    files_.enter(Operation::readAt, path_, offset);
    return inner_->readAt(offset, buffer);
  }
  void writeAt(std::int64_t offset, std::span<const std::uint8_t> bytes) override {
    // The prefix is capped at the size of the write: with shortWriteBytes 100, a write of 40 bytes
    // is stored whole and still fails. The failure is thrown here rather than in enter because the
    // prefix must be stored first.
    if (files_.enter(Operation::writeAt, path_, offset) == Verdict::shortWrite) {
      // A full disk: the file system took the first bytes and no more.
      inner_->writeAt(offset, bytes.first(std::min(files_.shortWriteBytes(), bytes.size())));
      throw Failure(FailureKind::diskFull);
    }
    inner_->writeAt(offset, bytes);
  }
  void sync() override {
    files_.enter(Operation::sync, path_);
    inner_->sync();
  }
  FileIdentity identity() override { return inner_->identity(); }
  void close() override {
    files_.enter(Operation::closeShared, path_);
    inner_->close();
  }

 private:
  FaultyFileSystem& files_;
  std::string path_;
  std::unique_ptr<SharedFile> inner_;
};

}  // namespace

FaultyFileSystem::Verdict FaultyFileSystem::enter(Operation operation, const std::string& path,
                                                  std::int64_t offset) {
  // Recorded before anything can throw, so a failing call keeps its place in the sequence and the
  // first call has number 1.
  calls_.push_back({operation, path, offset});
  if (onCall) {
    // The callback should look at the inner files directly: calls made through this object would
    // be added to the sequence before the number is taken below.
    onCall(calls_.back());
  }
  const long number = static_cast<long>(calls_.size());
  // Take at 3, persistent, and only set to sync: call 3 fails whatever it is, a readByte as call 4
  // passes, and a sync as call 5 fails.
  const bool later =
      fault_.persistent && number > fault_.at && (!fault_.only || operation == *fault_.only);
  // The test for at > 0 is needed because with at 0 and persistent set, each call would otherwise
  // count as a later one.
  const bool due = fault_.at > 0 && (number == fault_.at || later);
  if (!due) {
    return Verdict::pass;
  }
  // Such a call is not listed among the failures. With persistent set, the action runs again on
  // each later call that is due.
  if (fault_.instead) {
    fault_.instead();
    return Verdict::pass;
  }
  failures_.push_back(calls_.back());
  // The fault's kind is not used on this path; the caller stores the prefix and raises diskFull
  // itself.
  if (operation == Operation::writeAt && fault_.shortWriteBytes > 0) {
    return Verdict::shortWrite;
  }
  throw Failure(fault_.kind);
}

std::unique_ptr<InputFile> FaultyFileSystem::openInput(const std::string& path) {
  enter(Operation::openInput, path);
  return std::make_unique<FaultyInputFile>(*this, path, inner_.openInput(path));
}

std::unique_ptr<OutputFile> FaultyFileSystem::createOutput(const std::string& path) {
  // Comes before the inner open, so a failure here leaves whatever the path holds untouched.
  enter(Operation::createOutput, path);
  return std::make_unique<FaultyOutputFile>(*this, path, inner_.createOutput(path));
}

std::unique_ptr<LogFile> FaultyFileSystem::openLog(const std::string& path) {
  // Goes through this class's own createOutput, which counts the open once and makes the stream's
  // writes, syncs and close pass through enter. The identity is asked of the inner file system
  // afterwards, when the file has been created, and is not counted.
  std::unique_ptr<OutputFile> output = createOutput(path);
  return std::make_unique<StreamLogFile>(std::move(output), inner_.inspectLog(path)->identity());
}

std::unique_ptr<OutputFile> FaultyFileSystem::openAppend(const std::string& path) {
  enter(Operation::createOutput, path);
  return std::make_unique<FaultyOutputFile>(*this, path, inner_.openAppend(path));
}

std::unique_ptr<SharedFile> FaultyFileSystem::openShared(const std::string& path) {
  enter(Operation::openShared, path);
  return std::make_unique<FaultySharedFile>(*this, path, inner_.openShared(path));
}

std::unique_ptr<SharedFile> FaultyFileSystem::openReadOnly(const std::string& path) {
  enter(Operation::openShared, path);
  return std::make_unique<FaultySharedFile>(*this, path, inner_.openReadOnly(path));
}

std::unique_ptr<SharedFile> FaultyFileSystem::openFixedReadOnly(const std::string& path) {
  enter(Operation::openShared, path);
  return std::make_unique<FaultySharedFile>(*this, path, inner_.openFixedReadOnly(path));
}

std::string_view FaultyFileSystem::name(Operation operation) {
  // Without a default case, a compiler that warns about unhandled enumerators can point out an
  // operation added without a name.
  switch (operation) {
    case Operation::openInput:
      return "openInput";
    case Operation::createOutput:
      return "createOutput";
    case Operation::openShared:
      return "openShared";
    case Operation::readByte:
      return "readByte";
    case Operation::readAt:
      return "readAt";
    case Operation::writeAt:
      return "writeAt";
    case Operation::length:
      return "length";
    case Operation::sync:
      return "sync";
    case Operation::closeShared:
      return "closeShared";
    case Operation::writeOutput:
      return "writeOutput";
    case Operation::syncOutput:
      return "syncOutput";
    case Operation::closeOutput:
      return "closeOutput";
  }
  return "unknown";
}

}  // namespace ratiomon::testing
