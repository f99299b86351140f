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
        pending_.push_back(next);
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

SettingsTrace::Mark ConfigLineReader::takeMark() {
  struct Known {
    std::vector<int> bytes;
    SettingsTrace::Mark mark;
  };
  static const Known kKnown[] = {
      {{0xEF, 0xBB, 0xBF}, SettingsTrace::Mark::utf8},
      {{0xFF, 0xFE}, SettingsTrace::Mark::utf16LittleEndian},
      {{0xFE, 0xFF}, SettingsTrace::Mark::utf16BigEndian},
  };
  // The marks differ in their first byte, so one byte picks the mark to look for, and no byte
  // is taken past the first that differs from it.
  std::vector<int> seen;
  seen.push_back(take());
  for (const Known& known : kKnown) {
    if (seen.front() != known.bytes.front()) {
      continue;
    }
    while (seen.size() < known.bytes.size() && seen.back() == known.bytes[seen.size() - 1]) {
      seen.push_back(take());
    }
    if (seen == known.bytes) {
      return known.mark;
    }
    break;
  }
  for (auto byte = seen.rbegin(); byte != seen.rend(); ++byte) {
    if (*byte != kEnd) {
      pending_.push_back(*byte);
    }
  }
  return SettingsTrace::Mark::none;
}

int ConfigLineReader::take() {
  if (!pending_.empty()) {
    const int byte = pending_.back();
    pending_.pop_back();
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
