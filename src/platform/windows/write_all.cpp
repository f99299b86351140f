#include "platform/windows/write_all.h"

#include <algorithm>

namespace ratiomon {

namespace {

// A handle may be a console (standard output or error left on one): consoles before Windows 8
// pass each write through a 64 KiB buffer shared with other calls and refuse one that does not
// fit in what is left of it, which can be well below 64 KiB, so no piece is larger than 16 KiB.
// Files and pipes do not mind being written in pieces.
constexpr std::size_t kLargestWrite = 16 * 1024;

}  // namespace

std::string withCrLf(std::string_view text) {
  std::string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    // Input must have bare LF ends: a CR already there is kept, so "a\r\n" becomes "a\r\r\n".
    if (c == '\n') {
      lines += '\r';
    }
    lines += c;
  }
  return lines;
}

bool missingHandle(HANDLE handle) {
  return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

bool writeText(HANDLE handle, std::string_view text) {
  const std::string bytes = withCrLf(text);
  DWORD mode = 0;
  if (!missingHandle(handle) && ::GetConsoleMode(handle, &mode) != 0 && !bytes.empty()) {
    const int length = static_cast<int>(bytes.size());
    const int wide = ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), length, nullptr, 0);
    std::wstring text16(static_cast<std::size_t>(wide), L'\0');
    if (wide > 0 &&
        ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), length, text16.data(), wide) == wide) {
      DWORD written = 0;
      for (std::size_t at = 0; at < text16.size(); at += written) {
        if (::WriteConsoleW(handle, text16.data() + at, static_cast<DWORD>(text16.size() - at),
                            &written, nullptr) == 0 ||
            written == 0) {
          return false;
        }
      }
      return true;
    }
  }
  return writeAll(handle, bytes).complete();
}

namespace {

// Each piece at the file's end when `atEnd`, otherwise at the file pointer.
WindowsWriteOutcome writePieces(HANDLE handle, std::string_view bytes, bool atEnd) {
  WindowsWriteOutcome outcome;
  if (missingHandle(handle)) {
    outcome.error = ERROR_INVALID_HANDLE;
    return outcome;
  }
  while (outcome.sent < bytes.size()) {
    const auto piece = static_cast<DWORD>(std::min(bytes.size() - outcome.sent, kLargestWrite));
    DWORD written = 0;
    OVERLAPPED end{};
    end.Offset = 0xFFFFFFFFu;
    end.OffsetHigh = 0xFFFFFFFFu;
    if (!::WriteFile(handle, bytes.data() + outcome.sent, piece, &written,
                     atEnd ? &end : nullptr)) {
      outcome.error = ::GetLastError();
      return outcome;
    }
    if (written == 0) {
      outcome.error = ERROR_DISK_FULL;
      return outcome;
    }
    outcome.sent += written;
  }
  return outcome;
}

}  // namespace

WindowsWriteOutcome writeAll(HANDLE handle, std::string_view bytes) {
  return writePieces(handle, bytes, false);
}

WindowsWriteOutcome appendAll(HANDLE handle, std::string_view bytes) {
  return writePieces(handle, bytes, true);
}

}  // namespace ratiomon
