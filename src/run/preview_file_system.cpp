#include "run/preview_file_system.h"

#include "files/journal_file.h"
#include "report/put_back_log.h"
#include "report/run_log.h"
#include "runtime/failure.h"

namespace ratiomon {

namespace {

// The user file, read where it lies; writes are accepted and dropped, so a changed record goes
// nowhere while its image is still changed and checked as in a run. The length the run takes
// is noted for the preview's own checks.
class WritesDroppedFile final : public SharedFile {
 public:
  WritesDroppedFile(std::unique_ptr<SharedFile> file, std::optional<std::int64_t>& length)
      : file_(std::move(file)), length_(length) {}

  std::int64_t length() override {
    length_ = file_->length();
    return *length_;
  }
  std::size_t readAt(std::int64_t offset, std::span<std::uint8_t> buffer) override {
    return file_->readAt(offset, buffer);
  }
  void writeAt(std::int64_t, std::span<const std::uint8_t>) override {}
  void sync() override {}
  void close() override { file_->close(); }

 private:
  std::unique_ptr<SharedFile> file_;
  std::optional<std::int64_t>& length_;
};

// The empty file a run creates in place of a missing user file.
class NotYetCreatedFile final : public SharedFile {
 public:
  std::int64_t length() override { return 0; }
  std::size_t readAt(std::int64_t, std::span<std::uint8_t>) override { return 0; }
  void writeAt(std::int64_t, std::span<const std::uint8_t>) override {}
  void sync() override {}
  void close() override {}
};

// The log a preview prints. Nothing is written back in a preview, so no line has a change to
// go before, and every line is buffered alike.
class PrintedLog final : public OutputFile {
 public:
  explicit PrintedLog(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}
  void write(std::string_view bytes) override { file_->write(bytes); }
  void writeNow(std::string_view bytes) override { file_->write(bytes); }
  void writeFieldLineNow(std::string_view line, std::size_t fieldLength) override {
    file_->writeFieldLine(line, fieldLength);
  }
  void sync() override { file_->sync(); }
  void close() override { file_->close(); }

 private:
  std::unique_ptr<OutputFile> file_;
};

// The log a preview prints, behind the questions a run would ask of the log it finds: whether
// another run holds its lock, and what it holds, read as a run reads it to judge whether its
// run finished. Nothing of the file on disk is locked, kept or emptied.
class PreviewLog final : public LogFile {
 public:
  PreviewLog(FileSystem& base, std::string path, std::unique_ptr<OutputFile> output)
      : base_(base), path_(std::move(path)), output_(std::move(output)) {}
  bool regular() override { return true; }
  bool lock() override {
    base_.checkLogLock(path_);
    return true;
  }
  // Read through an input file from its start, as the run's readings from offset 0 on are made
  // one after the other; a log that is not there holds nothing.
  std::size_t readAt(std::int64_t offset, std::span<unsigned char> buffer) override {
    if (offset == 0) {
      found_.reset();
      read_ = 0;
      if (base_.exists(path_)) {
        found_ = base_.openInput(path_);
      }
    }
    if (!found_ || offset != read_) {
      return 0;
    }
    std::size_t got = 0;
    for (int byte; got < buffer.size() && (byte = found_->readByte()) >= 0; ++got) {
      buffer[got] = static_cast<unsigned char>(byte);
    }
    read_ += static_cast<std::int64_t>(got);
    return got;
  }
  std::unique_ptr<OutputFile> empty() override {
    found_.reset();
    return std::move(output_);
  }

 private:
  FileSystem& base_;
  std::string path_;
  std::unique_ptr<OutputFile> output_;
  std::unique_ptr<InputFile> found_;
  std::int64_t read_ = 0;
};

// The kept log a preview would add to: nothing is written.
class DroppedOutput final : public OutputFile {
 public:
  void write(std::string_view) override {}
  void writeNow(std::string_view) override {}
  void sync() override {}
  void close() override {}
};

}  // namespace

std::unique_ptr<InputFile> PreviewFileSystem::openInput(const std::string& path) {
  return base_.openInput(path);
}

std::unique_ptr<OutputFile> PreviewFileSystem::createOutput(const std::string& path) {
  if (path == printed_) {
    base_.checkCreateOutput(path);
    return std::make_unique<PrintedLog>(logOutput_());
  }
  if (path != RunLog::kFileName && path != PutBackLog::kUndoFileName &&
      path != JournalFile::kRunFileName && path != JournalFile::kUndoFileName) {
    throw Failure(FailureKind::permissionDenied);
  }
  base_.checkCreateOutput(path);
  return std::make_unique<DroppedOutput>();
}

std::unique_ptr<LogFile> PreviewFileSystem::openLog(const std::string& path) {
  return std::make_unique<PreviewLog>(base_, path, createOutput(path));
}

std::unique_ptr<OutputFile> PreviewFileSystem::openAppend(const std::string& path) {
  if (path != RunLog::kKeptFileName && path != JournalFile::kKeptFileName &&
      path != PutBackLog::kMendFileName) {
    throw Failure(FailureKind::permissionDenied);
  }
  base_.checkCreateOutput(path);
  return std::make_unique<DroppedOutput>();
}

std::unique_ptr<SharedFile> PreviewFileSystem::openShared(const std::string& path) {
  base_.checkOpenShared(path);
  std::unique_ptr<SharedFile> file =
      base_.exists(path) ? base_.openReadOnly(path) : std::make_unique<NotYetCreatedFile>();
  return std::make_unique<WritesDroppedFile>(std::move(file), userFileLength_);
}

std::unique_ptr<SharedFile> PreviewFileSystem::openReadOnly(const std::string& path) {
  return base_.openReadOnly(path);
}

}  // namespace ratiomon
