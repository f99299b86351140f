#include "run/preview_file_system.h"

#include "files/journal_file.h"
#include "platform/common/discarded_output.h"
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
  FileIdentity identity() override { return file_->identity(); }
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
  FileIdentity identity() override { return {}; }
  void close() override {}
};

// The log a preview prints. Nothing is written back in a preview, so no line has a change to
// go before, and every line is buffered alike; a sync, which a run makes before its first write
// back and at the end of its walk, has nothing to make durable, and sends nothing before the
// buffer is full or closed.
class PrintedLog final : public OutputFile {
 public:
  explicit PrintedLog(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}
  void write(std::string_view bytes) override { file_->write(bytes); }
  void writeNow(std::string_view bytes) override { file_->write(bytes); }
  void writeFieldLineNow(std::string_view line, std::size_t fieldLength) override {
    file_->writeFieldLine(line, fieldLength);
  }
  void sync() override {}
  void close() override { file_->close(); }

 private:
  std::unique_ptr<OutputFile> file_;
};

// A log as a preview finds it: the base's inspection of it (its kind, identity, bytes and
// lock as a run's openLog finds them), with the output a preview gives in place of the file.
class PreviewLog final : public LogFile {
 public:
  PreviewLog(std::unique_ptr<LogFile> found, std::unique_ptr<OutputFile> output)
      : found_(std::move(found)), output_(std::move(output)) {}
  bool regular() override { return found_->regular(); }
  FileIdentity identity() override { return found_->identity(); }
  bool lock() override { return found_->lock(); }
  std::size_t readAt(std::int64_t offset, std::span<unsigned char> buffer) override {
    return found_->readAt(offset, buffer);
  }
  std::unique_ptr<OutputFile> empty() override { return std::move(output_); }
  std::unique_ptr<OutputFile> append() override { return std::move(output_); }

 private:
  std::unique_ptr<LogFile> found_;
  std::unique_ptr<OutputFile> output_;
};

}  // namespace

std::unique_ptr<OutputFile> PreviewFileSystem::createOutput(const std::string& path) {
  if (path == printed_) {
    inner_.checkCreateOutput(path);
    return std::make_unique<PrintedLog>(logOutput_());
  }
  if (path != RunLog::kFileName && path != PutBackLog::kUndoFileName &&
      path != JournalFile::kRunFileName && path != JournalFile::kUndoFileName) {
    throw Failure(FailureKind::permissionDenied);
  }
  inner_.checkCreateOutput(path);
  return std::make_unique<DiscardedOutput>();
}

std::unique_ptr<OutputFile> PreviewFileSystem::createNew(const std::string&) {
  throw Failure(FailureKind::permissionDenied);
}

std::unique_ptr<LogFile> PreviewFileSystem::openLog(const std::string& path) {
  inner_.checkCreateOutput(path);
  std::unique_ptr<OutputFile> output;
  if (path == printed_) {
    output = std::make_unique<PrintedLog>(logOutput_());
  } else {
    output = std::make_unique<DiscardedOutput>();
  }
  return std::make_unique<PreviewLog>(inner_.inspectLog(path), std::move(output));
}

std::unique_ptr<OutputFile> PreviewFileSystem::openAppend(const std::string& path) {
  if (path != RunLog::kKeptFileName && path != JournalFile::kKeptFileName &&
      path != PutBackLog::kMendFileName) {
    throw Failure(FailureKind::permissionDenied);
  }
  inner_.checkCreateOutput(path);
  return std::make_unique<DiscardedOutput>();
}

std::unique_ptr<SharedFile> PreviewFileSystem::openShared(const std::string& path) {
  inner_.checkOpenShared(path);
  std::unique_ptr<SharedFile> file =
      inner_.exists(path) ? inner_.openReadOnly(path) : std::make_unique<NotYetCreatedFile>();
  return std::make_unique<WritesDroppedFile>(std::move(file), userFileLength_);
}

}  // namespace ratiomon
