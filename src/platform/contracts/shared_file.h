#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/contracts/file_identity.h"

namespace ratiomon {

// A file opened for reading and writing by byte position, without any lock or exclusive
// access: other programs may read and write it meanwhile. A record read or written here is
// asked of the system in one call; when the system moves fewer bytes than asked (a signal, a
// network file system), the rest is asked for again from where it stopped, until all have
// moved, the end of the file is reached, or the system fails. Failures raise Failure.
class SharedFile {
 public:
  virtual ~SharedFile() = default;

  // The current length in bytes.
  virtual std::int64_t length() = 0;

  // Reads up to buffer.size() bytes at offset; returns how many arrived: fewer only at the end
  // of the file.
  virtual std::size_t readAt(std::int64_t offset, std::span<std::uint8_t> buffer) = 0;

  // Writes all bytes at offset, going on after a short write; a file system that takes none
  // of what is left raises Failure(diskFull).
  virtual void writeAt(std::int64_t offset, std::span<const std::uint8_t> bytes) = 0;

  // Makes every byte written so far durable.
  virtual void sync() = 0;

  // Which file it is (FileIdentity::Kind::none for one not yet created).
  virtual FileIdentity identity() = 0;

  // Closes the file; nothing is done when it is closed already.
  virtual void close() = 0;
};

}  // namespace ratiomon
