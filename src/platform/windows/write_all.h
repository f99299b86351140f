#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace ratiomon {

// How a writeAll to a handle ended: how many bytes went out, and the Windows error that stopped
// it (0 when every byte went out; ERROR_DISK_FULL for a handle that took nothing without saying
// why). The POSIX layer has its own, PosixWriteOutcome, whose error is an errno value.
struct WindowsWriteOutcome {
  std::size_t sent = 0;
  DWORD error = 0;
  bool complete() const { return error == 0; }
};

// Writes all the bytes to a file, pipe or console handle, going on after partial writes. A
// missing handle (null or INVALID_HANDLE_VALUE, as GetStdHandle gives for a closed standard
// handle) is never written: it ends at once with ERROR_INVALID_HANDLE. Never throws. Every
// byte stream of the Windows layer uses it: the files created for output, the plain display,
// the failure report (WindowsConsole), standard output and error. Only text converted to
// UTF-16 for a console (ConsoleOutputFile, writeText), the console display's
// cells and the user file's positioned writes of a record go to the system by calls of their
// own.
WindowsWriteOutcome writeAll(HANDLE handle, std::string_view bytes);

// The same for a disk file, every piece written at the file's end as one append, whatever the
// file pointer and whatever another handle on the file writes meanwhile (WriteFile's offset
// 0xFFFFFFFF:0xFFFFFFFF, as a handle opened for appending alone would write).
WindowsWriteOutcome appendAll(HANDLE handle, std::string_view bytes);

// Text with "\n" line ends as Windows writes text: each line ended by CR LF.
std::string withCrLf(std::string_view text);

// True for a handle that GetStdHandle gives when the process has no such standard handle.
bool missingHandle(HANDLE handle);

// Text of the program's own on a standard handle (standard error's lines, an answer to --help):
// "\n" as CR LF, and on a console in the OEM code page it is written in, whatever code page the
// console was switched to (chcp), through WriteConsoleW. Whether all of it went.
bool writeText(HANDLE handle, std::string_view text);

}  // namespace ratiomon
