#include "files/config_line_reader.h"

#include "runtime/failure.h"

namespace ratiomon {

namespace {

constexpr int kCarriageReturn = 0x0D;
constexpr int kLineFeed = 0x0A;
constexpr int kEndMark = 0x1A;

}  // namespace

std::string ConfigLineReader::readConfigLine() {
  int byte = take();
  if (byte == kEnd) {
    throw Failure(FailureKind::inputPastEnd);
  }
  std::string line;
  // A carriage return right after a line feed is text, not a line end, so the reader has to
  // remember the byte before; a dropped 0x00 counts as that byte too.
  int previous = kNothing;
  // Bytes the line has taken, the dropped 0x00 among them: a file that streams nothing but
  // 0x00 (a device, a pipe) must end too.
  std::size_t taken = 0;
  for (; byte != kEnd; previous = byte, byte = take()) {
    if (byte == kCarriageReturn && previous != kLineFeed) {
      const int next = take();
      if (next != kLineFeed && next != kEnd) {
        pending_ = next;
      }
      return line;
    }
    if (taken == kLongestConfigLine) {
      if (line.empty()) {
        throw Failure(FailureKind::lineTooLong, kOnlyNulBytes);
      }
      throw Failure(FailureKind::lineTooLong);
    }
    ++taken;
    if (byte != 0) {
      line.push_back(static_cast<char>(byte));
    }
  }
  return line;
}

int ConfigLineReader::take() {
  if (pending_ != kNothing) {
    const int byte = pending_;
    pending_ = kNothing;
    return byte;
  }
  if (ended_) {
    return kEnd;
  }
  const int byte = file_.readByte();
  if (byte < 0 || byte == kEndMark) {
    ended_ = true;
    return kEnd;
  }
  return byte;
}

}  // namespace ratiomon
