#include "platform/windows/windows_stream_keyboard.h"

#include "platform/windows/write_all.h"

namespace ratiomon {

std::string WindowsStreamKeyboard::readKey() {
  if (exhausted_ || missingHandle(input_)) {
    exhausted_ = true;
    return {};
  }
  char byte;
  DWORD got = 0;
  BOOL read;
  DWORD error = ERROR_SUCCESS;
  {
    // Marked before the stop is looked at: a stop raised after the look finds the mark, and
    // the handler cancels until the read has ended.
    const RedirectedRead::Mark mark(read_);
    if (stop_.raised()) {
      return {};
    }
    read = ::ReadFile(input_, &byte, 1, &got, nullptr);
    // Read before the mark is cleared: clearing it takes a lock, a call of its own that may set
    // the error anew.
    if (!read) {
      error = ::GetLastError();
    }
  }
  if (read && got == 1) {
    return std::string(1, byte);
  }
  // The control handler cancelled the read so that the walk can stop; the input is still
  // there for whoever reads it next.
  if (!read && error == ERROR_OPERATION_ABORTED) {
    return {};
  }
  // End of input, or an input that cannot be read: no more keys will come.
  exhausted_ = true;
  return {};
}

}  // namespace ratiomon
