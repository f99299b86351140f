#pragma once

#include <exception>
#include <string_view>

namespace ratiomon {

// Every way an operation of this program can fail. Each kind has one fixed text, the one the
// operator sees in the failure report; the run's traps show their own messages instead.
enum class FailureKind {
  overflow,             // 0 / 0, or a value too large for where it is stored
  divisionByZero,       // a non-zero number divided by zero
  diskFull,             // a write stored fewer bytes than asked
  permissionDenied,     // the file system refused access
  pathFileAccess,       // any other refused read or write of a disk file
  deviceIo,             // a failed read or write of a device
  badRecordNumber,      // a record number below 1 or beyond the addressable range
  fileNotFound,         // a file to be read does not exist
  pathNotFound,         // a folder on the way to a file does not exist
  inputPastEnd,         // a read after the last byte of a text file
  lineTooLong,          // a configuration line over the longest line the reader takes
  typeMismatch,         // a number whose type suffix it does not satisfy
  illegalFunctionCall,  // an operation given something it cannot work on
};

// The failure's fixed text, e.g. "Disk full".
std::string_view failureText(FailureKind kind);

// The one exception type of the program. Only the run's two traps catch it; everything below
// them lets it pass.
class Failure : public std::exception {
 public:
  explicit Failure(FailureKind kind) : kind_(kind) {}
  FailureKind kind() const { return kind_; }
  std::string_view text() const { return failureText(kind_); }
  const char* what() const noexcept override;

 private:
  FailureKind kind_;
};

}  // namespace ratiomon
