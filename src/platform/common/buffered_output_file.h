#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/contracts/output_file.h"
#include "platform/contracts/raw_file.h"

namespace ratiomon {

// The OutputFile of every system, over a raw file: bytes are sent in pieces of 64 KiB, and
// close() sends the rest, syncs and closes. Bytes that a failed send did not take stay in the
// buffer, so a close() tried again sends them. A file dropped without close() (an exception
// left the run) still sends what is buffered, best effort, and closes.
class BufferedOutputFile final : public OutputFile {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  explicit BufferedOutputFile(std::unique_ptr<RawFile> file);
  ~BufferedOutputFile() override;
  BufferedOutputFile(const BufferedOutputFile&) = delete;
  BufferedOutputFile& operator=(const BufferedOutputFile&) = delete;

  void write(std::string_view bytes) override;
  void writeNow(std::string_view bytes) override;
  void sync() override;
  void close() override;

 private:
  // Sends the buffer; what could not be sent stays in it.
  void flush();

  std::unique_ptr<RawFile> file_;
  std::vector<char> pending_;
  bool open_ = true;
};

}  // namespace ratiomon
