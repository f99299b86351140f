#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "platform/contracts/file_identity.h"
#include "runtime/failure.h"

namespace ratiomon {

// One system's open file, moved as raw bytes: a descriptor on POSIX systems, a handle on
// Windows. It is all that each system writes of the buffered InputFile and OutputFile
// (BufferedInputFile, BufferedOutputFile), which hold the buffering once for both.
class RawFile {
 public:
  virtual ~RawFile() = default;

  // Reads up to buffer.size() bytes and returns how many came: 0 at the end of the file (for
  // a pipe, once its writer is gone). A read error raises Failure.
  virtual std::size_t read(std::span<unsigned char> buffer) = 0;

  // How a send ended: the bytes that went out, and the failure that stopped it when not all
  // did.
  struct Sent {
    std::size_t count = 0;
    std::optional<Failure> failure;
  };

  // Sends the bytes, going on after partial writes. Never throws: the caller keeps what did
  // not go out before it raises the failure.
  virtual Sent send(std::string_view bytes) = 0;

  // Makes every byte sent so far durable; raises Failure when the system cannot. A device or
  // pipe has nothing to make durable, and neither has a file that belongs to somebody else
  // (standard output).
  virtual void sync() = 0;

  // Which file it is, as the system tells it of the open descriptor or handle.
  virtual FileIdentity identity() = 0;

  // Closes it, errors ignored (what matters has been sent and synced by then); a file that
  // belongs to somebody else is left open. Calling it again does nothing.
  virtual void close() = 0;
};

}  // namespace ratiomon
