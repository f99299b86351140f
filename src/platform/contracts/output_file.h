#pragma once

#include <cstddef>
#include <string_view>

namespace ratiomon {

// A file created (or emptied) for writing. Output is buffered: bytes given to write() are
// complete on disk only once close() has returned. Failures raise Failure.
class OutputFile {
 public:
  virtual ~OutputFile() = default;

  // Takes the bytes into the buffer, sending it when it is full. When sending fails the bytes
  // stay buffered: a failed write has still taken them.
  virtual void write(std::string_view bytes) = 0;

  // Takes the bytes and sends them, behind whatever is still buffered, to the file now: one
  // write when the system takes it all, and no sync. For a line that must be in the file before
  // the change it names is made, so that a kill of the process cannot leave the change unnamed.
  // When sending fails the bytes stay buffered, as for write().
  virtual void writeNow(std::string_view bytes) = 0;

  // writeNow() for a line whose first `fieldLength` bytes are a field of a record as the board
  // stored it (a user's name): bytes that are no text of this program's. A file takes them as
  // any others; a terminal shows each of them as its glyph, so that none of them can end a line
  // or act on the terminal. `fieldLength` is at most the line's length.
  virtual void writeFieldLineNow(std::string_view line, std::size_t fieldLength) {
    static_cast<void>(fieldLength);
    writeNow(line);
  }

  // The same for write(): buffered.
  virtual void writeFieldLine(std::string_view line, std::size_t fieldLength) {
    static_cast<void>(fieldLength);
    write(line);
  }

  // Sends what is buffered and makes every byte sent so far durable; the file stays open. When
  // sending fails the bytes stay buffered, as for write().
  virtual void sync() = 0;

  // Sends what is buffered, makes it durable and closes the file. When it fails, the bytes
  // that could not be sent stay buffered and the file stays open, so close() can be tried
  // again.
  virtual void close() = 0;
};

}  // namespace ratiomon
