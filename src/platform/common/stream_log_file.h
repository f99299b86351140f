#pragma once

#include <memory>
#include <utility>

#include "platform/contracts/log_file.h"

namespace ratiomon {

// A log that is no regular file, already open for writing: a device or a FIFO, or the log of
// a file system that has neither locks nor files to keep. Nothing is locked or read, and empty()
// hands over the output as it is.
class StreamLogFile final : public LogFile {
 public:
  explicit StreamLogFile(std::unique_ptr<OutputFile> output) : output_(std::move(output)) {}

  bool regular() override { return false; }
  bool lock() override { return true; }
  std::size_t readAt(std::int64_t, std::span<unsigned char>) override { return 0; }
  std::unique_ptr<OutputFile> empty() override { return std::move(output_); }

 private:
  std::unique_ptr<OutputFile> output_;
};

}  // namespace ratiomon
