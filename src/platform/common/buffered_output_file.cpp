#include "platform/common/buffered_output_file.h"

namespace ratiomon {

BufferedOutputFile::BufferedOutputFile(std::unique_ptr<RawFile> file) : file_(std::move(file)) {
  pending_.reserve(kBufferSize);
}

BufferedOutputFile::~BufferedOutputFile() {
  if (!open_) {
    return;
  }
  // A log dropped without close() still keeps whatever the file system takes of it.
  if (!pending_.empty()) {
    static_cast<void>(file_->send({pending_.data(), pending_.size()}));
  }
  file_->close();
}

void BufferedOutputFile::write(std::string_view bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  if (pending_.size() >= kBufferSize) {
    flush();
  }
}

void BufferedOutputFile::writeNow(std::string_view bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  flush();
}

void BufferedOutputFile::sync() {
  flush();
  file_->sync();
}

void BufferedOutputFile::close() {
  if (!open_) {
    return;
  }
  flush();
  file_->sync();
  file_->close();
  open_ = false;
}

void BufferedOutputFile::flush() {
  const RawFile::Sent sent = file_->send({pending_.data(), pending_.size()});
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(sent.count));
  if (sent.failure) {
    throw *sent.failure;
  }
}

}  // namespace ratiomon
