#include "report/run_log.h"

#include <cstdio>
#include <string>

#include "report/number_text.h"

namespace ratiomon {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kRule =
    "-----------------------------------------------------------------";
static_assert(kRule.size() == 65);

// Number items carry their trailing blank, also at the end of a line.
void appendNumber(std::string& line, float value) {
  NumberText::Buffer buffer;
  line += NumberText::format(value, buffer);
  line += ' ';
}

}  // namespace

void RunLog::open() {
  file_ = files_.createOutput(kFileName);
  summaryGiven_ = false;
  const CalendarDate date = clock_.today();
  char dateText[16];
  std::snprintf(dateText, sizeof dateText, "%02d-%02d-%04d", date.month % 100, date.day % 100,
                date.year % 10000);
  std::string header = "RATIOMON.LOG - KEST LEECH CHECKER LOG FILE - RUN DATE: ";
  header += dateText;
  header += kLineEnd;
  header += kRule;
  header += kLineEnd;
  header += kLineEnd;
  file_->write(header);
}

void RunLog::writeEntry(EntryKind kind, std::string_view username, float oldSecurity,
                        float newLevel, float downloads, float uploads) {
  // One line for every changed record: built in the same string each time, so that writing
  // it allocates nothing once the first has been written.
  std::string& line = entry_;
  line.assign(username.substr(0, 16));
  line += kind == EntryKind::leech ? "     LEECH OLDSEC:" : " * UNLEECH OLDSEC:";
  appendNumber(line, oldSecurity);
  line += " NEWSEC:";
  appendNumber(line, newLevel);
  line += " #DL:";
  appendNumber(line, downloads);
  line += " #UL:";
  appendNumber(line, uploads);
  line += kLineEnd;
  file_->write(line);
}

void RunLog::writeSummary(const RunTotals& totals) {
  if (summaryGiven_) {
    return;
  }
  // The percentage is worked out first, so a failure there leaves no half-written summary.
  const float percent = totals.leechPercent();
  std::string text(kRule);
  text += kLineEnd;
  text += kLineEnd;
  text += "TOTAL # OF USERS --------->";
  appendNumber(text, totals.userCount);
  text += kLineEnd;
  text += kLineEnd;
  text += "TOTAL # OF LEECHES ------->";
  appendNumber(text, totals.leechCount);
  text += "(";
  appendNumber(text, percent);
  text += "%)";
  text += kLineEnd;
  text += kLineEnd;
  text += "TOTAL # OF NEW LEECHES --->";
  appendNumber(text, totals.newLeechCount);
  text += kLineEnd;
  text += kLineEnd;
  text += "TOTAL # OF UNLEECHES ----->";
  appendNumber(text, totals.unleechCount);
  text += kLineEnd;
  // A write that fails keeps the bytes buffered, so from here on the summary is in the log.
  summaryGiven_ = true;
  file_->write(text);
}

void RunLog::close() {
  if (!file_) {
    return;
  }
  file_->close();
  file_.reset();
}

}  // namespace ratiomon
