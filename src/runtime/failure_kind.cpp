/*
 * Turns a failure's kind into its fixed wording by one switch, from which Failure::text and
 * Failure::what both draw.
 */
#include "runtime/failure_kind.h"

namespace ratiomon {

// Return only string literals here: Failure::what passes the view's data() on as a C string, so it
// needs static storage and a terminating null.
std::string_view failureText(FailureKind kind) {
  switch (kind) {
    case FailureKind::overflow:
      return "Overflow";
    case FailureKind::divisionByZero:
      return "Division by zero";
    case FailureKind::diskFull:
      return "Disk full";
    case FailureKind::permissionDenied:
      return "Permission denied";
    case FailureKind::pathFileAccess:
      return "Path/File access error";
    case FailureKind::deviceIo:
      return "Device I/O error";
    case FailureKind::badRecordNumber:
      return "Bad record number";
    case FailureKind::fileNotFound:
      return "File not found";
    case FailureKind::pathNotFound:
      return "Path not found";
    case FailureKind::inputPastEnd:
      return "Input past end of file";
    case FailureKind::lineTooLong:
      return "Line buffer overflow";
    case FailureKind::typeMismatch:
      return "Type mismatch";
    case FailureKind::illegalFunctionCall:
      return "Illegal function call";
    case FailureKind::sameFile:
      return "File already open";
  }
  // Reached only by a value that matches no case, such as 0x000E cast to the enum; without a
  // default label, compilers can warn of an enumerator left out above.
  return "Unknown failure";
}

}  // namespace ratiomon
