#include "platform/windows/console_output_file.h"

#include <algorithm>

#include "platform/windows/windows_file_system.h"
#include "runtime/failure.h"

namespace ratiomon {

void ConsoleOutputFile::write(std::string_view bytes) {
  if (!bytes.empty()) {
    const int length = static_cast<int>(bytes.size());
    const int wide = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
    if (wide <= 0) {
      throw Failure(failureFromWindowsError(::GetLastError(), true));
    }
    const std::size_t at = pending_.size();
    pending_.resize(at + static_cast<std::size_t>(wide));
    ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, pending_.data() + at, wide);
  }
  // Older consoles refuse a single write larger than their shared buffer, so a long text goes
  // in pieces.
  constexpr std::size_t kPiece = 8192;
  // A console that reports a write done with no character written has taken nothing; it is
  // asked once more, then the write fails, rather than being asked for ever.
  constexpr int kEmptyWrites = 2;
  std::size_t sent = 0;
  int empty = 0;
  while (sent < pending_.size()) {
    const std::size_t piece = std::min(kPiece, pending_.size() - sent);
    DWORD written = 0;
    if (::WriteConsoleW(console_, pending_.data() + sent, static_cast<DWORD>(piece), &written,
                        nullptr) == 0) {
      const DWORD error = ::GetLastError();
      pending_.erase(0, sent);
      throw Failure(failureFromWindowsError(error != 0 ? error : ERROR_WRITE_FAULT, true));
    }
    if (written == 0) {
      if (++empty < kEmptyWrites) {
        continue;
      }
      pending_.erase(0, sent);
      throw Failure(FailureKind::deviceIo,
                    "the console reported the text written but took none of it");
    }
    empty = 0;
    sent += written;
  }
  pending_.clear();
}

}  // namespace ratiomon
