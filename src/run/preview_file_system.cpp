#include "run/preview_file_system.h"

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

// The log a preview prints, behind the question a run's lock would ask. It is taken as a log to
// lock, so that the run asks; nothing of the file on disk is read, kept or emptied.
class PreviewLog final : public LogFile {
 public:
  PreviewLog(FileSystem& base, std::string path, std::unique_ptr<OutputFile> output)
      : base_(base), path_(std::move(path)), output_(std::move(output)) {}
  bool regular() override { return true; }
  bool lock() override {
    base_.checkLogLock(path_);
    return true;
  }
  std::size_t readAt(std::int64_t, std::span<unsigned char>) override { return 0; }
  std::unique_ptr<OutputFile> empty() override { return std::move(output_); }

 private:
  FileSystem& base_;
  std::string path_;
  std::unique_ptr<OutputFile> output_;
};

}  // namespace

std::unique_ptr<InputFile> PreviewFileSystem::openInput(const std::string& path) {
  return base_.openInput(path);
}

std::unique_ptr<OutputFile> PreviewFileSystem::createOutput(const std::string& path) {
  if (path != RunLog::kFileName) {
    throw Failure(FailureKind::permissionDenied);
  }
  base_.checkCreateOutput(path);
  return std::make_unique<PrintedLog>(logOutput_());
}

std::unique_ptr<LogFile> PreviewFileSystem::openLog(const std::string& path) {
  return std::make_unique<PreviewLog>(base_, path, createOutput(path));
}

std::unique_ptr<OutputFile> PreviewFileSystem::openAppend(const std::string&) {
  throw Failure(FailureKind::permissionDenied);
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
