/*
 * Turns a failed journal step, or the report on a mend, into sentences for a sysop. journalCause
 * picks one sentence by the step that failed. CauseText::mend turns a whole MendReport into a
 * summary line and then a line for each named record, using the small helpers at the top for
 * securities, names and dates. The teller runs through both, so that a preview says what a run
 * would do where a run says what was done.
 */
#include "run/diagnosis/journal_causes.h"

#include "files/journal_file.h"
#include "report/date_text.h"
#include "report/put_back_log.h"
#include "run/diagnosis/cause_words.h"
#include "run/journal_mend.h"

namespace ratiomon::causes {

namespace {

// Joins the two bytes from `at` on, low byte first, into a signed 16-bit value: 0A 00 gives 10 and
// F6 FF gives -10. The byte at `at` + 1 must exist; mend passes 0 for the security and 2 for the
// expire security.
std::string security(const OwnedFields& fields, std::size_t at) {
  return number(static_cast<float>(
      static_cast<std::int16_t>(fields.bytes[at] | (fields.bytes[at + 1] << 8))));
}

// The length goes along with the pointer because nothing here promises a closing zero byte: the
// whole field is handed over, padding included.
std::string nameOf(const std::array<std::uint8_t, JournalEntry::kNameLength>& name) {
  return shown({reinterpret_cast<const char*>(name.data()), name.size()});
}

// "the run", "an undo": whose journal it was.
std::string whose(const MendReport& report) {
  // Any kind but undo is told as a run. The article belongs to the text, since mend puts it
  // straight after words such as "the journal of".
  return report.header.kind == JournalHeader::Kind::undo ? "an undo" : "a run";
}

std::string begun(const JournalHeader& header) {
  return dateTimeText(header.written);
}

}  // namespace

std::string journalCause(const RunDiagnosis& diagnosis, const RunDiagnosis::Fault& fault,
                         CauseText::Teller teller) {
  const std::string journal(kJournal);
  // A mend may be at work on a journal under another name than kJournal, so the mend steps name
  // that one, and fall back on kJournal while none is recorded.
  const std::string mending = diagnosis.mendingJournal.empty() ? journal : diagnosis.mendingJournal;
  const bool preview = teller == CauseText::Teller::preview;
  switch (fault.step) {
    case RunStep::openJournal:
      return journal + " cannot be created or replaced in the current folder: " + why(fault) +
             (preview ? "; a run would change no record" : "; no record was changed");
    // Entries go into the journal, durably, before the records they name are changed.
    case RunStep::writeJournal:
    case RunStep::syncJournal:
      return journal + " cannot be written: " + why(fault) +
             "; the records it was to name ahead were not changed";
    // No record is lost at this step: only the journal's end is missing, and that is why the next
    // run takes it for unfinished.
    case RunStep::endJournal:
      return journal + " cannot be ended: " + why(fault) +
             "; every change of the run is durable, and the next run will find the journal " +
             "unfinished and look at each record it names";
    case RunStep::mendJournal:
      // Two refusals of the mend share the general kind illegalFunctionCall, so the reason has to
      // match as well. Both are tested before the general sentence below, which has no advice on
      // how to get going again.
      if (fault.kind == FailureKind::illegalFunctionCall &&
          fault.reason == JournalMend::kLaterFormat) {
        return mending + " was written by a later ratiomon, in a journal format this one " +
               "does not read, so it cannot tell whether the journal needs mending; run the " +
               "later ratiomon here, or move " + mending + " away";
      }
      // Both user files are named, the one from the journal and the one in force, because the
      // sysop has to choose between putting the old path back and moving the journal away.
      if (fault.kind == FailureKind::illegalFunctionCall &&
          fault.reason == JournalMend::kOtherUserFile) {
        return mending + " holds an unfinished journal over the user file " +
               shown(diagnosis.journalUserFile) + ", but " + userFile(diagnosis) +
               " is another; mending it would change the wrong file: put that path back on "
               "line 1 and run ratiomon-undo --mend, or move " +
               mending + " away to run without mending it";
      }
      return "the unfinished " + mending + " could not be mended: " + why(fault) +
             (preview ? "; a run would change nothing" : "; the run changed nothing");
    // The records are already mended here and only the copy of the journal failed, so the sentence
    // must not read as a failed mend.
    case RunStep::keepJournal:
      return "the unfinished " + mending + " was mended, but it could not be kept in " +
             std::string(JournalFile::kKeptFileName) + ": " + why(fault) +
             "; the next run will mend it again";
    default:
      return {};
  }
}

}  // namespace ratiomon::causes

namespace ratiomon {

// The list is never empty: an unreadable journal gives exactly one line, a readable one the
// summary followed by the named records in the report's order.
std::vector<std::string> CauseText::mend(const MendReport& report, Teller teller) {
  using namespace causes;
  const bool preview = teller == Teller::preview;
  std::vector<std::string> lines;
  // An unreadable journal has no counts or records to tell, so this returns before the summary.
  // Only a journal called kJournal is told as replaced; one under another name stays until the
  // sysop removes it.
  if (report.unreadable != JournalDefect::none) {
    const std::string what = report.unreadable == JournalDefect::notAJournal
                                 ? "it does not begin as a journal does"
                                 : "its first bytes are damaged";
    lines.push_back(report.journal + " could not be read (" + what +
                    "), so nothing it may name was looked at" +
                    (report.journal == kJournal
                         ? (preview ? "; a run would replace it" : "; this run replaced it")
                         : "; it was left as it is: remove it once you have looked at it"));
    return lines;
  }
  // Each record must be counted under just one of the four, or the total is wrong: 2 mended, 1
  // complete, 3 unchanged and 1 conflict are told as 7 records.
  const int records = report.mended + report.complete + report.unchanged + report.conflicts;
  const std::string mendLog = PutBackLog::kMendFileName;
  const std::string kept = JournalFile::kKeptFileName;
  std::string summary =
      report.journal + (preview ? " holds" : " held") + " the journal of " + whose(report) +
      " that did not finish (begun " + begun(report.header) + "; it was killed, or the machine " +
      "lost power); " +
      (preview ? "a run would first mend the " +
                     counted(static_cast<std::size_t>(records), "record", "records") + " it names: "
               : "of the " + counted(static_cast<std::size_t>(records), "record", "records") +
                     " it names, ") +
      std::to_string(report.mended) + (preview ? " would be mended, " : " were mended, ") +
      std::to_string(report.conflicts) +
      (preview ? " left alone as conflicts, " : " were left alone as conflicts, ") +
      std::to_string(report.complete) + " held the change already and " +
      std::to_string(report.unchanged) + " were never changed; " +
      (preview ? "each would be named in " + mendLog + ", and the journal kept in " + kept
               : "each is named in " + mendLog + ", and the journal was kept in " + kept);
  lines.push_back(summary);
  for (const MendReport::Named& named : report.named) {
    std::string line = "record " + std::to_string(named.entry.recordNumber) + " (" +
                       nameOf(named.entry.name) + ")";
    // The order of the tests matters: a record that is gone has no present name or fields to show,
    // so nameNow and now are used only once `gone` is ruled out.
    if (named.mended) {
      line += (preview ? " was left part written: a run would mend it to security "
                       : " was left part written: it was mended to security ") +
              security(named.entry.after, 0) + ", as " + whose(report) + " set it";
    } else if (named.gone) {
      line += (preview ? " would be left alone" : " was left alone") +
              std::string(": it no longer lies wholly inside the user file");
    } else if (named.otherUser) {
      line += (preview ? " would be left alone" : " was left alone") +
              std::string(": it holds another user now, ") + nameOf(named.nameNow);
    } else {
      // What remains is a conflict in the fields themselves, so the line gives their present
      // values, security from bytes 0 and 1 and expire security from bytes 2 and 3.
      line += (preview ? " would be left alone" : " was left alone") +
              std::string(": it holds security ") + security(named.now, 0) +
              " and expire security " + security(named.now, 2) +
              ", and its fields are neither what " + whose(report) +
              " found nor what it wrote, so the board or the sysop changed it since";
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace ratiomon
