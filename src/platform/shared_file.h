#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ratiomon {

// A file opened for reading and writing by byte position, without any lock or exclusive
// access: other programs may read and write it meanwhile. Each call is one system call, so a
// record read or written here moves as one unit. Failures raise Failure.
class SharedFile {
 public:
  virtual ~SharedFile() = default;

  // The current length in bytes.
  virtual std::int64_t length() = 0;

  // Reads up to buffer.size() bytes at offset; returns how many arrived (fewer at the end of
  // the file).
  virtual std::size_t readAt(std::int64_t offset, std::span<std::uint8_t> buffer) = 0;

  // Writes all bytes at offset; a file system that takes fewer raises Failure(diskFull).
  virtual void writeAt(std::int64_t offset, std::span<const std::uint8_t> bytes) = 0;

  // Makes every byte written so far durable.
  virtual void sync() = 0;

  // Closes the file; nothing is done when it is closed already.
  virtual void close() = 0;
};

}  // namespace ratiomon
