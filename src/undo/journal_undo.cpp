/*
 * Takes back the changes a journal file records, in two passes over it. The first reads the nights
 * to the end of the file and refuses it on a defect, an undo's header or another user file's path.
 * The second walks the nights from last to first: a batch of records is judged, the reversed
 * entries go to the undo's own journal, then the old fields are stored and the outcome is logged
 * and counted.
 */
#include "undo/journal_undo.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "files/entry_match.h"
#include "files/journal_reader.h"
#include "runtime/failure.h"

namespace ratiomon {

namespace {

// A night of the file: where its journal begins, its header, and how many of its first entries
// were carried out.
struct Night {
  // Lets the second pass start a reader right at this journal without walking the earlier ones
  // again.
  std::int64_t start = 0;
  JournalHeader header;
  std::uint32_t carriedOut = 0;
};

// One record of a batch, judged: what it held, and what the undo does with it.
struct Judged {
  JournalEntry entry;
  // The whole record as it was when judged. Reading ahead replaces the contents of
  // users_.record(), so the bytes are kept here until the write.
  UserRecord::Bytes found;
  PutBackLog::Line line;
};

[[noreturn]] void refuse(const char* reason) {
  throw Failure(FailureKind::illegalFunctionCall, reason);
}

}  // namespace

UndoReport JournalUndo::undo(const std::string& path) {
  journalUserFile_.clear();
  if (!files_.exists(path)) {
    // A file without a journal is refused with the same reason; the kind fileNotFound tells the
    // two apart.
    throw Failure(FailureKind::fileNotFound, kNoJournal);
  }
  std::unique_ptr<SharedFile> file = files_.openFixedReadOnly(path);
  std::vector<Night> nights;
  JournalReader scan(*file);
  while (scan.nextJournal()) {
    Night night{scan.journalStart(), scan.header(), 0};
    // The entries are passed over to reach the end mark, which holds the count of those carried
    // out.
    while (scan.nextEntry()) {
    }
    if (!scan.end()) {
      break;
    }
    night.carriedOut = scan.end()->carriedOut;
    nights.push_back(night);
  }
  switch (scan.defect()) {
    case JournalDefect::none:
      break;
    case JournalDefect::truncated:
      refuse(kCutShort);
    case JournalDefect::laterFormat:
      refuse(kLaterFormat);
    case JournalDefect::notAJournal:
      refuse(kNoJournal);
    case JournalDefect::damaged:
      refuse(kDamaged);
  }
  if (nights.empty()) {
    refuse(kNoJournal);
  }
  for (const Night& night : nights) {
    if (night.header.kind == JournalHeader::Kind::undo) {
      refuse(kOfAnUndo);
    }
    // The paths are compared as text, so another spelling of the same file is refused too.
    if (night.header.settings.userFilePath != settings_.userFilePath) {
      journalUserFile_ = night.header.settings.userFilePath;
      refuse(kOtherBoard);
    }
  }

  UndoReport report;
  JournalFile journal(files_, JournalFile::kUndoFileName);
  JournalHeader own;
  own.kind = JournalHeader::Kind::undo;
  own.written = clock_.today();
  own.settings = settings_;
  own.userFileLength = users_.length();
  own.undoneJournal = path;
  journal.begin(own);
  PutBackLog log(files_, clock_, PutBackLog::Kind::undo);
  std::uint32_t carriedOut = 0;
  // Newest first: each later night's records go back before an earlier night's are judged.
  for (auto night = nights.rbegin(); night != nights.rend() && !report.stopped; ++night) {
    // If one night changed a field from 10 to 20 and the next from 20 to 30, a record holding 30
    // goes back to 20 and then, one turn of this loop later, to 10. It counts twice in putBack.
    report.nights.push_back(night->header);
    if (log.isOpen()) {
      log.nextJournal(night->header);
    } else {
      log.begin(path, night->header);
    }
    JournalReader reader(*file, night->start);
    reader.nextJournal();
    std::uint32_t left = night->carriedOut;
    while (left > 0 && !report.stopped) {
      // A batch: judged ahead, its put-backs named durably in the journal, then carried out.
      std::vector<Judged> batch;
      std::size_t putBacks = 0;
      // Conflicts and records already undone do not count toward the limit, so a batch can be
      // longer than 256. With 600 entries that all need a put-back, the batches are 256, 256 and
      // 88.
      while (left > 0 && putBacks < kChanges && reader.nextEntry()) {
        --left;
        const JournalEntry& entry = reader.entry();
        users_.readRecord(entry.recordNumber);
        Judged judged{entry, users_.record().bytes(), PutBackLog::Line::conflict};
        if (users_.endOfFile()) {
          judged.line = PutBackLog::Line::gone;
        } else if (entry.before == entry.after) {
          judged.line = PutBackLog::Line::undone;
        } else {
          switch (matchEntry(entry, judged.found)) {
            case EntryMatch::after:
              judged.line = PutBackLog::Line::putBack;
              ++putBacks;
              // The after and before fields change places, since this undo leads from the night's
              // result to what was there earlier.
              journal.add({entry.recordNumber, entry.name, entry.after, entry.before});
              break;
            case EntryMatch::before:
              judged.line = PutBackLog::Line::undone;
              break;
            default:
              break;
          }
        }
        batch.push_back(judged);
      }
      if (putBacks > 0) {
        journal.sync();
      }
      for (const Judged& judged : batch) {
        if (stop_.requested()) {
          report.stopped = true;
          break;
        }
        PutBackLog::Line line = judged.line;
        if (line == PutBackLog::Line::putBack) {
          UserRecord& record = users_.record();
          // Judging ahead has left the batch's last record in the buffer, so this one's bytes are
          // restored first; storeInto then replaces the owned fields alone.
          record.bytes() = judged.found;
          judged.entry.before.storeInto(record.bytes());
          // Set ahead of the write, so that a write that throws halfway still counts.
          wroteAny_ = true;
          line = users_.writeRecord(judged.entry.recordNumber) ? line : PutBackLog::Line::gone;
          carriedOut += line == PutBackLog::Line::putBack ? 1 : 0;
        }
        log.writeLine(line, judged.entry, judged.found);
        switch (line) {
          case PutBackLog::Line::putBack:
            ++report.putBack;
            break;
          case PutBackLog::Line::undone:
            ++report.undone;
            break;
          default: {
            ++report.conflicts;
            UndoReport::Conflict conflict{
                judged.entry,
                night->header,
                line == PutBackLog::Line::gone,
                matchEntry(judged.entry, judged.found) == EntryMatch::otherUser,
                OwnedFields::of(judged.found),
                {}};
            std::copy_n(judged.found.begin(), conflict.nameNow.size(), conflict.nameNow.begin());
            report.conflicted.push_back(conflict);
            break;
          }
        }
      }
    }
  }
  users_.sync();
  // A stop can leave entries named but not carried out: with 256 in the batch and a stop after 100
  // writes, the count given here is 100.
  journal.finish(carriedOut);
  log.finish();
  return report;
}

}  // namespace ratiomon
