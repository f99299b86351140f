#include "report/run_log.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "report/date_text.h"
#include "report/log_ending.h"
#include "report/number_text.h"

namespace ratiomon {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kKeepPiece = 64 * 1024;
constexpr std::string_view kRule =
    "-----------------------------------------------------------------";
static_assert(kRule.size() == 65);

// Text for the log, built in a buffer of its own: an entry line is made for every record the
// walk changes, so making one must cost no allocation and little else.
template <std::size_t Capacity>
class LogText {
 public:
  LogText& operator<<(std::string_view text) {
    assert(text.size() <= Capacity - size_);
    std::memcpy(bytes_.data() + size_, text.data(), text.size());
    size_ += text.size();
    return *this;
  }

  // Number items carry their trailing blank, also at the end of a line. The whole buffer is
  // copied, a few moves, and the text's length counted.
  LogText& number(float value) {
    NumberText::Buffer buffer;
    const std::size_t length = NumberText::format(value, buffer).size();
    buffer[length] = ' ';
    assert(buffer.size() <= bytes_.size() - size_);
    std::memcpy(bytes_.data() + size_, buffer.data(), buffer.size());
    size_ += length + 1;
    return *this;
  }

  std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  // Room behind the text for the last number's whole buffer.
  std::array<char, Capacity + sizeof(NumberText::Buffer)> bytes_;
  std::size_t size_ = 0;
};

// 16 bytes of name, 18 of kind, four numbers of at most 13 characters and a blank each, the
// three labels and the line end.
constexpr std::size_t kLongestEntry = 16 + 18 + 4 * (NumberText::kLongest + 1) + 8 + 5 + 5 + 2;

}  // namespace

void RunLog::openInPlace() {
  found_ = files_.openLog(kFileName);
}

bool RunLog::lock() {
  return !found_->regular() || found_->lock();
}

namespace {

// The length of a log read by position, found with reads of one byte: a read at the length or
// past it gives nothing.
std::int64_t lengthOf(LogFile& file) {
  unsigned char byte[1];
  std::int64_t past = 1;
  while (file.readAt(past - 1, byte) != 0) {
    past *= 2;
  }
  // A byte stands at past / 2 - 1 (when past > 1), and none at past - 1.
  std::int64_t low = past / 2;
  std::int64_t high = past - 1;
  while (low < high) {
    const std::int64_t middle = low + (high - low) / 2;
    if (file.readAt(middle, byte) != 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// Whether `kept` ends in the `length` bytes of `log`, followed by `tail`.
bool endsIn(LogFile& kept, LogFile& log, std::int64_t length, std::string_view tail) {
  const std::int64_t keptLength = lengthOf(kept);
  const std::int64_t whole = length + static_cast<std::int64_t>(tail.size());
  if (length == 0 || keptLength < whole) {
    return false;
  }
  std::vector<unsigned char> ours(kKeepPiece);
  std::vector<unsigned char> theirs(kKeepPiece);
  const std::int64_t from = keptLength - whole;
  for (std::int64_t at = 0; at < length;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::int64_t>(kKeepPiece, length - at));
    const std::size_t got = log.readAt(at, std::span(ours.data(), want));
    if (got == 0 || kept.readAt(from + at, std::span(theirs.data(), got)) != got ||
        std::memcmp(ours.data(), theirs.data(), got) != 0) {
      return false;
    }
    at += static_cast<std::int64_t>(got);
  }
  if (tail.empty()) {
    return true;
  }
  std::vector<unsigned char> end(tail.size());
  return kept.readAt(from + length, end) == tail.size() &&
         std::memcmp(end.data(), tail.data(), tail.size()) == 0;
}

}  // namespace

RunLog::Kept RunLog::keep() {
  if (!found_->regular()) {
    return Kept::no;
  }
  // Read twice, to judge it and then to copy it, rather than held: a killed walk over a large
  // board leaves a log of many megabytes. The lock keeps it as it is in between.
  std::vector<unsigned char> buffer(kKeepPiece);
  LogEnding ending;
  std::int64_t offset = 0;
  while (const std::size_t got = found_->readAt(offset, buffer)) {
    ending.take({reinterpret_cast<const char*>(buffer.data()), got});
    offset += static_cast<std::int64_t>(got);
  }
  if (!ending.unfinished()) {
    return Kept::no;
  }
  const std::int64_t length = offset;
  const std::string_view tail = ending.endsLine() ? std::string_view() : kLineEnd;
  const std::unique_ptr<LogFile> keptFile = files_.openLog(kKeptFileName);
  if (keptFile->regular() && endsIn(*keptFile, *found_, length, tail)) {
    return Kept::foundKept;
  }
  const std::unique_ptr<OutputFile> kept = keptFile->append();
  offset = 0;
  while (const std::size_t got = found_->readAt(offset, buffer)) {
    kept->write({reinterpret_cast<const char*>(buffer.data()), got});
    offset += static_cast<std::int64_t>(got);
  }
  kept->write(tail);
  kept->close();
  return Kept::added;
}

void RunLog::begin() {
  file_ = found_->empty();
  found_.reset();
  summaryGiven_ = false;
  std::string header = "RATIOMON.LOG - KEST LEECH CHECKER LOG FILE - RUN DATE: ";
  header += dateText(clock_.today());
  header += kLineEnd;
  header += kRule;
  header += kLineEnd;
  header += kLineEnd;
  file_->write(header);
}

void RunLog::writeEntry(EntryKind kind, std::string_view username, float oldSecurity,
                        float newLevel, float downloads, float uploads) {
  LogText<kLongestEntry> line;
  constexpr std::string_view kLeech = "     LEECH OLDSEC:";
  constexpr std::string_view kUnleech = " * UNLEECH OLDSEC:";
  const std::string_view name = username.substr(0, 16);
  line << name << (kind == EntryKind::leech ? kLeech : kUnleech);
  line.number(oldSecurity) << " NEWSEC:";
  line.number(newLevel) << " #DL:";
  line.number(downloads) << " #UL:";
  line.number(uploads) << kLineEnd;
  // Sent before the record it names is written back, so that a change is never made unnamed.
  file_->writeFieldLineNow(line.view(), name.size());
}

void RunLog::writeSummary(const RunTotals& totals) {
  if (summaryGiven_) {
    return;
  }
  // The percentage is worked out first, so a failure there leaves no half-written summary.
  const float percent = totals.leechPercent();
  LogText<512> text;
  text << kRule << kLineEnd << kLineEnd << "TOTAL # OF USERS --------->";
  text.number(totals.userCount) << kLineEnd << kLineEnd << "TOTAL # OF LEECHES ------->";
  text.number(totals.leechCount) << "(";
  text.number(percent) << "%)" << kLineEnd << kLineEnd << "TOTAL # OF NEW LEECHES --->";
  text.number(totals.newLeechCount) << kLineEnd << kLineEnd << "TOTAL # OF UNLEECHES ----->";
  text.number(totals.unleechCount) << kLineEnd;
  // A write that fails keeps the bytes buffered, so from here on the summary is in the log.
  summaryGiven_ = true;
  file_->write(text.view());
}

void RunLog::sync() {
  if (!file_ || syncFailed_) {
    return;
  }
  syncFailed_ = true;
  file_->sync();
  syncFailed_ = false;
}

void RunLog::close() {
  if (!file_) {
    return;
  }
  file_->close();
  file_.reset();
}

}  // namespace ratiomon
