#pragma once

#include <memory>

#include "platform/contracts/input_file.h"
#include "platform/contracts/raw_file.h"

namespace ratiomon {

// The InputFile of every system: a raw file read 4 KiB at a time. Closes the file when it
// goes.
class BufferedInputFile final : public InputFile {
 public:
  explicit BufferedInputFile(std::unique_ptr<RawFile> file) : file_(std::move(file)) {}
  ~BufferedInputFile() override;
  BufferedInputFile(const BufferedInputFile&) = delete;
  BufferedInputFile& operator=(const BufferedInputFile&) = delete;

  int readByte() override;
  FileIdentity identity() override { return file_->identity(); }

 private:
  std::unique_ptr<RawFile> file_;
  unsigned char buffer_[4096];
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
};

}  // namespace ratiomon
