#pragma once

#include <cstdint>
#include <string_view>

namespace ratiomon {

// Every way an operation of this program can fail. Each kind has one fixed text, the one the
// operator sees in the failure report; the run's traps show their own messages instead.
//
// The value of a kind is its code in the second half of the failure report's location
// ("00F0:0002" is a failed log close on a full disk). Operators quote these codes, so they are
// fixed here one by one and never follow the order of the list.
enum class FailureKind : std::uint16_t {
  overflow = 0x0000,             // 0 / 0, or a value too large for where it is stored
  divisionByZero = 0x0001,       // a non-zero number divided by zero
  diskFull = 0x0002,             // a write stored fewer bytes than asked
  permissionDenied = 0x0003,     // the file system refused access, or another program holds it
  pathFileAccess = 0x0004,       // any other refused read or write of a disk file
  deviceIo = 0x0005,             // a failed read or write of a device
  badRecordNumber = 0x0006,      // a record number below 1 or beyond the addressable range
  fileNotFound = 0x0007,         // a file to be read does not exist
  pathNotFound = 0x0008,         // a folder on the way to a file does not exist
  inputPastEnd = 0x0009,         // a read after the last byte of a text file
  lineTooLong = 0x000A,          // a configuration line over the longest line the reader takes
  typeMismatch = 0x000B,         // a number whose type suffix it does not satisfy
  illegalFunctionCall = 0x000C,  // an operation given something it cannot work on
  sameFile = 0x000D,             // a file opened under a second name of a file already open
};

// The failure's fixed text, e.g. "Disk full". The texts are kept as they stand because they
// are the wording a board's sysop knows for these failures; the report is read, and grepped
// for, in that wording.
std::string_view failureText(FailureKind kind);

}  // namespace ratiomon
