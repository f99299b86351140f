/*
 * Writes the log of a mend or an undo as one pass: begin opens the file and names the first
 * journal, nextJournal names a further one, writeLine adds a line per record, and finish appends
 * the summary and closes. Lines and summary meet in counts_, which writeLine raises and finish
 * reads. The length of the header's first line is carried in rule_ for the same use at both ends.
 * file_ is set only between begin and the end of finish, so the other writing calls belong there.
 */
#include "report/put_back_log.h"

#include "files/owned_fields.h"
#include "report/date_text.h"
#include "report/number_text.h"

namespace ratiomon {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A number item: its text and the blank that follows every number, also at a line's end.
void number(std::string& text, float value) {
  text += NumberText::format(value);
  text += ' ';
}

// The 16-bit field at `at` of the owned fields, as a record's number.
float fieldValue(const OwnedFields& fields, std::size_t at) {
  // The low byte comes first, and the 16-bit cast restores the sign: bytes 30 and 0 give 30, while
  // 0xFF and 0xFF give -1 rather than 65535.
  return static_cast<float>(
      static_cast<std::int16_t>(fields.bytes[at] | (fields.bytes[at + 1] << 8)));
}

constexpr std::size_t kExpireAt = 2;  // expireSecurity, after the security's two bytes

// Each 18 characters long, as the run log's kind texts are, so the record numbers line up.
constexpr std::string_view kLineTexts[] = {
    "    MENDED RECORD:", "  COMPLETE RECORD:", " UNCHANGED RECORD:", "  PUT BACK RECORD:",
    "    UNDONE RECORD:", "* CONFLICT RECORD:", "      GONE RECORD:",
};

struct SummaryLine {
  std::string_view label;  // 27 characters, as the run log's are
  PutBackLog::Line line;
};

}  // namespace

void PutBackLog::begin(std::string_view journalName, const JournalHeader& header) {
  file_ = kind_ == Kind::mend ? files_.openAppend(fileName()) : files_.createOutput(fileName());
  // The counts run from one begin to its finish; nextJournal leaves them alone, so the summary
  // covers the records of all journals named in between.
  for (int& count : counts_) {
    count = 0;
  }
  std::string text = fileName();
  text += kind_ == Kind::mend ? " - KEST LEECH CHECKER MEND LOG FILE - RUN DATE: "
                              : " - KEST LEECH CHECKER UNDO LOG FILE - RUN DATE: ";
  text += dateText(clock_.today());
  // Taken before the line end is added, so that the dashes are as long as the visible text.
  rule_ = text.size();
  text += kLineEnd;
  text += std::string(rule_, '-');
  text += kLineEnd;
  file_->write(text);
  // Has to be set before nextJournal, which starts its line with it and is given only the header.
  journalName_ = journalName;
  nextJournal(header);
}

void PutBackLog::nextJournal(const JournalHeader& header) {
  std::string text = journalName_;
  // Chosen by what wrote the journal, not by kind_: a mend's log can name the journal of an undo.
  text += header.kind == JournalHeader::Kind::undo ? " OF THE UNDO OF " : " OF THE RUN OF ";
  text += dateTimeText(header.written);
  text += " OVER ";
  text += header.settings.userFilePath;
  text += kLineEnd;
  text += kLineEnd;
  file_->write(text);
}

void PutBackLog::writeLine(Line line, const JournalEntry& entry, const UserRecord::Bytes& record) {
  // The value of Line indexes counts_ and kLineTexts alike, so a new enumerator needs a place in
  // both, in the same order.
  ++counts_[static_cast<int>(line)];
  const std::string_view name(reinterpret_cast<const char*>(entry.name.data()), entry.name.size());
  std::string text(name);
  text += kLineTexts[static_cast<int>(line)];
  number(text, static_cast<float>(entry.recordNumber));
  text += " OLDSEC:";
  number(text, fieldValue(entry.before, 0));
  text += " NEWSEC:";
  number(text, fieldValue(entry.after, 0));
  if (line == Line::conflict) {
    const OwnedFields now = OwnedFields::of(record);
    text += " NOWSEC:";
    number(text, fieldValue(now, 0));
    text += " NOWEXP:";
    number(text, fieldValue(now, kExpireAt));
    // A record begins with its username, so its first bytes are compared with the name in the
    // journal entry.
    if (!std::equal(entry.name.begin(), entry.name.end(), record.begin())) {
      text += " NOW: ";
      text.append(reinterpret_cast<const char*>(record.data()), JournalEntry::kNameLength);
    }
  }
  text += kLineEnd;
  file_->writeNow(text);
}

void PutBackLog::finish() {
  const SummaryLine mend[] = {
      {"TOTAL # MENDED ----------->", Line::mended},
      {"TOTAL # HELD THE CHANGE -->", Line::complete},
      {"TOTAL # NEVER CHANGED ---->", Line::unchanged},
      {"TOTAL # OF CONFLICTS ----->", Line::conflict},
      {"TOTAL # GONE FROM THE FILE>", Line::gone},
  };
  const SummaryLine undo[] = {
      {"TOTAL # PUT BACK --------->", Line::putBack},
      {"TOTAL # ALREADY UNDONE --->", Line::undone},
      {"TOTAL # OF CONFLICTS ----->", Line::conflict},
      {"TOTAL # GONE FROM THE FILE>", Line::gone},
  };
  // Sums every counter, also those the chosen table does not list: 2 mended, 1 unchanged and 1
  // conflict give 4 records.
  int records = 0;
  for (const int count : counts_) {
    records += count;
  }
  std::string text(rule_, '-');
  text += kLineEnd;
  text += kLineEnd;
  text += "TOTAL # OF RECORDS ------->";
  number(text, static_cast<float>(records));
  text += kLineEnd;
  // The tables differ in length, so both become spans to give the conditional one type.
  for (const SummaryLine& summary : kind_ == Kind::mend ? std::span<const SummaryLine>(mend)
                                                        : std::span<const SummaryLine>(undo)) {
    text += kLineEnd;
    text += summary.label;
    number(text, static_cast<float>(counts_[static_cast<int>(summary.line)]));
    text += kLineEnd;
  }
  file_->write(text);
  file_->close();
  // Reached only when close has succeeded; if it raises, isOpen() stays true and abandon() can
  // still drop the log.
  file_.reset();
}

}  // namespace ratiomon
