#pragma once

#include <memory>
#include <utility>

#include "platform/contracts/log_file.h"

namespace ratiomon {

// A log that is no regular file, already open for writing: a device or a FIFO, or the log of
// a file system that has neither locks nor files to keep. Nothing is locked or read, and empty()
// and append() hand over the output as it is.
class StreamLogFile final : public LogFile {
 public:
  StreamLogFile(std::unique_ptr<OutputFile> output, FileIdentity identity)
      : output_(std::move(output)), identity_(std::move(identity)) {}

  bool regular() override { return false; }
  FileIdentity identity() override { return identity_; }
  bool lock() override { return true; }
  std::size_t readAt(std::int64_t, std::span<unsigned char>) override { return 0; }
  std::unique_ptr<OutputFile> empty() override { return std::move(output_); }
  std::unique_ptr<OutputFile> append() override { return std::move(output_); }

 private:
  std::unique_ptr<OutputFile> output_;
  FileIdentity identity_;
};

}  // namespace ratiomon
