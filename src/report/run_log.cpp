#include "report/run_log.h"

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

bool RunLog::keep() {
  if (!found_->regular()) {
    return false;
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
    return false;
  }
  const std::unique_ptr<OutputFile> kept = files_.openAppend(kKeptFileName);
  offset = 0;
  while (const std::size_t got = found_->readAt(offset, buffer)) {
    kept->write({reinterpret_cast<const char*>(buffer.data()), got});
    offset += static_cast<std::int64_t>(got);
  }
  if (!ending.endsLine()) {
    kept->write(kLineEnd);
  }
  kept->close();
  return true;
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
  if (file_) {
    file_->sync();
  }
}

void RunLog::close() {
  if (!file_) {
    return;
  }
  file_->close();
  file_.reset();
}

}  // namespace ratiomon
