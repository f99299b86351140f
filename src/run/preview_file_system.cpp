#include "run/preview_file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/failure.h"
#include "platform/posix_file_system.h"
#include "report/run_log.h"

namespace ratiomon {

namespace {

// The log on a descriptor the preview does not own. Buffered like the run's log, so the bytes
// reach the descriptor in the same large writes; close() sends them and leaves the descriptor
// open, and makes nothing durable, since a terminal or a pipe has nothing to sync.
class DescriptorOutputFile final : public OutputFile {
 public:
  explicit DescriptorOutputFile(int fd) : fd_(fd) {
    struct stat status {};
    device_ = ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode);
  }
  DescriptorOutputFile(const DescriptorOutputFile&) = delete;
  DescriptorOutputFile& operator=(const DescriptorOutputFile&) = delete;

  // Dropped without close() after a failure was reported: whatever the descriptor still takes
  // is kept, as with a log file.
  ~DescriptorOutputFile() override {
    if (open_ && !pending_.empty()) {
      [[maybe_unused]] const ssize_t ignored = ::write(fd_, pending_.data(), pending_.size());
    }
  }

  void write(std::string_view bytes) override {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    if (pending_.size() >= kBufferSize) {
      flush();
    }
  }

  void close() override {
    if (!open_) {
      return;
    }
    flush();
    open_ = false;
  }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // Sends the buffer; what could not be sent stays in it, so close() can be tried again.
  void flush() {
    std::size_t sent = 0;
    while (sent < pending_.size()) {
      const ssize_t put = ::write(fd_, pending_.data() + sent, pending_.size() - sent);
      if (put < 0 && errno == EINTR) {
        continue;
      }
      if (put <= 0) {
        const int error = put == 0 ? ENOSPC : errno;
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(sent));
        throw Failure(failureFromErrno(error, device_));
      }
      sent += static_cast<std::size_t>(put);
    }
    pending_.clear();
  }

  int fd_;
  bool device_ = true;
  bool open_ = true;
  std::vector<char> pending_;
};

// The user file as it was at the open. Reads come from the copy; writes are accepted and
// dropped.
class ReadOnlySharedFile final : public SharedFile {
 public:
  explicit ReadOnlySharedFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::int64_t length() override { return static_cast<std::int64_t>(bytes_.size()); }

  std::size_t readAt(std::int64_t offset, std::span<std::uint8_t> buffer) override {
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= bytes_.size()) {
      return 0;
    }
    const auto at = static_cast<std::size_t>(offset);
    const std::size_t got = std::min(buffer.size(), bytes_.size() - at);
    std::memcpy(buffer.data(), bytes_.data() + at, got);
    return got;
  }

  void writeAt(std::int64_t, std::span<const std::uint8_t>) override {}
  void sync() override {}
  void close() override { bytes_.clear(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<InputFile> PreviewFileSystem::openInput(const std::string& path) {
  return base_.openInput(path);
}

std::unique_ptr<OutputFile> PreviewFileSystem::createOutput(const std::string& path) {
  if (path != RunLog::kFileName) {
    throw Failure(FailureKind::permissionDenied);
  }
  return std::make_unique<DescriptorOutputFile>(logFd_);
}

std::unique_ptr<SharedFile> PreviewFileSystem::openShared(const std::string& path) {
  const std::unique_ptr<InputFile> file = base_.openInput(path);
  std::vector<std::uint8_t> bytes;
  for (int byte = file->readByte(); byte >= 0; byte = file->readByte()) {
    bytes.push_back(static_cast<std::uint8_t>(byte));
  }
  return std::make_unique<ReadOnlySharedFile>(std::move(bytes));
}

}  // namespace ratiomon
