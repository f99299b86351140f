#include "report/log_ending.h"

#include <algorithm>

namespace ratiomon {

namespace {

// Every entry line holds it behind the name's 16 bytes; no line of the header or the summary
// does, and a name of 16 bytes cannot make one look like the summary's last line.
constexpr std::string_view kEntryMark = "OLDSEC:";
constexpr std::string_view kLastSummaryLine = "TOTAL # OF UNLEECHES ----->";
constexpr std::string_view kLineEnd = "\r\n";
// The summary's last line with its longest count and line end, with room to spare.
constexpr std::size_t kTail = 64;

}  // namespace

void LogEnding::take(std::string_view bytes) {
  if (!entry_) {
    // A mark split between two pieces is found in the tail of one and the start of the next.
    std::string seam = tail_.substr(tail_.size() - std::min(tail_.size(), kEntryMark.size()));
    seam += bytes.substr(0, kEntryMark.size());
    entry_ = seam.find(kEntryMark) != std::string::npos ||
             bytes.find(kEntryMark) != std::string_view::npos;
  }
  if (bytes.size() >= kTail) {
    tail_.assign(bytes.substr(bytes.size() - kTail));
  } else {
    tail_ += bytes;
    if (tail_.size() > kTail) {
      tail_.erase(0, tail_.size() - kTail);
    }
  }
}

bool LogEnding::endsLine() const {
  return std::string_view(tail_).ends_with(kLineEnd);
}

bool LogEnding::unfinished() const {
  if (!entry_) {
    return false;
  }
  if (!endsLine()) {
    return true;
  }
  const std::string_view tail(tail_.data(), tail_.size() - kLineEnd.size());
  const std::size_t lineStart = tail.rfind(kLineEnd);
  const std::string_view lastLine =
      lineStart == std::string_view::npos ? tail : tail.substr(lineStart + kLineEnd.size());
  // Without the line end before it, the tail may have cut into the last line.
  return lineStart == std::string_view::npos || !lastLine.starts_with(kLastSummaryLine);
}

}  // namespace ratiomon
