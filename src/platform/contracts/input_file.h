#pragma once

#include "platform/contracts/file_identity.h"

namespace ratiomon {

// A text file opened for reading, taken one byte at a time. Implementations buffer; a read
// error raises Failure.
class InputFile {
 public:
  virtual ~InputFile() = default;

  // The next byte (0 to 255), or -1 at the end of the file.
  virtual int readByte() = 0;

  // Which file it is.
  virtual FileIdentity identity() = 0;
};

}  // namespace ratiomon
