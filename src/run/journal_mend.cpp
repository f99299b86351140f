/*
 * Tells from a journal's header, end mark and entries whether its run was cut off, and completes
 * half-written user records from it. A first reader only counts the entries, so a refusal comes
 * before any change; a second feeds them to mendRecord, which compares, writes and logs. Then the
 * order matters: records are synced, the log is finished, the journal is copied to the kept file,
 * and only then is it rewritten from that copy. A mend cut off before that rewrite can run again.
 */
#include "run/journal_mend.h"

#include <algorithm>
#include <vector>

#include "files/entry_match.h"
#include "files/journal_codec.h"
#include "files/journal_file.h"
#include "files/journal_reader.h"
#include "report/put_back_log.h"
#include "runtime/failure.h"

namespace ratiomon {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

// Whether the file ends in the end mark of the journal the reader has just read the header of,
// right after a whole number of entries: the one place a finished journal's end can be, told
// without reading its entries.
bool endsFinished(SharedFile& file, const JournalReader& reader) {
  // With three entries, rest must be three entry lengths plus one end length; the mark is then
  // decoded against a count of 3. A torn last entry leaves a remainder and fails here.
  const std::int64_t rest = file.length() - reader.offset();
  const auto end = static_cast<std::int64_t>(JournalCodec::kEndLength);
  const auto entry = static_cast<std::int64_t>(JournalCodec::kEntryLength);
  if (rest < end || (rest - end) % entry != 0) {
    return false;
  }
  std::uint8_t tail[JournalCodec::kEndLength];
  if (file.readAt(reader.offset() + rest - end, tail) != sizeof tail) {
    return false;
  }
  const JournalCodec::Piece piece =
      JournalCodec::decode(tail, reader.seal(), static_cast<std::uint32_t>((rest - end) / entry));
  return piece.kind == JournalCodec::Piece::Kind::end;
}

// Whether the file begins with a page that never reached the disk: zeros where its header was
// to be.
bool startsUnwritten(SharedFile& file) {
  std::uint8_t start[8];
  const std::size_t got = file.readAt(0, start);
  // The check for got > 0 is needed because all_of is true for an empty range. A file shorter than
  // eight bytes is judged by the bytes it has.
  return got > 0 && std::all_of(start, start + got, [](std::uint8_t byte) { return byte == 0; });
}

// Copies `length` bytes from `at` of `from` to `to`, in pieces; stops early where `from` ends.
void copyRange(SharedFile& from, std::int64_t at, std::int64_t length, OutputFile& to) {
  std::vector<std::uint8_t> buffer(kPiece);
  while (length > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(length, kPiece));
    const std::size_t got = from.readAt(at, std::span(buffer).first(want));
    // A read may give less than was asked, so the position moves by what came. Zero bytes must end
    // the loop, or it would never finish.
    if (got == 0) {
      return;
    }
    to.write({reinterpret_cast<const char*>(buffer.data()), got});
    at += static_cast<std::int64_t>(got);
    length -= static_cast<std::int64_t>(got);
  }
}

// Whether `length` bytes from `at` of `a` are the bytes from `from` of `b` followed by `tail`.
bool sameBytes(SharedFile& a, std::int64_t at, SharedFile& b, std::int64_t from,
               std::int64_t length, const std::string& tail) {
  std::vector<std::uint8_t> left(kPiece);
  std::vector<std::uint8_t> right(kPiece);
  const std::int64_t body = length - static_cast<std::int64_t>(tail.size());
  for (std::int64_t done = 0; done < body;) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(body - done, kPiece));
    // A short read counts as a difference, so a file that ends too early never passes for a copy.
    if (a.readAt(at + done, std::span(left).first(want)) != want ||
        b.readAt(from + done, std::span(right).first(want)) != want ||
        !std::equal(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(want),
                    right.begin())) {
      return false;
    }
    done += static_cast<std::int64_t>(want);
  }
  std::vector<std::uint8_t> end(tail.size());
  return a.readAt(at + body, end) == end.size() &&
         std::equal(end.begin(), end.end(), reinterpret_cast<const std::uint8_t*>(tail.data()));
}

}  // namespace

std::optional<MendReport> JournalMend::mend(const std::string& name, bool replacedAfter) {
  step_ = RunStep::mendJournal;
  journal_ = name;
  // Cleared so that a refusal of this journal can't speak of the user file an earlier one named.
  journalUserFile_.clear();
  if (!files_.exists(name)) {
    return std::nullopt;
  }
  std::unique_ptr<SharedFile> file = files_.openFixedReadOnly(name);
  MendReport report;
  report.journal = name;
  JournalReader scan(*file);
  if (!scan.nextJournal()) {
    switch (scan.defect()) {
      // Empty, or a header cut short: nothing was synced into it, and no record was changed.
      case JournalDefect::none:
      case JournalDefect::truncated:
        return std::nullopt;
      case JournalDefect::laterFormat:
        throw Failure(FailureKind::illegalFunctionCall, kLaterFormat);
      default:
        if (startsUnwritten(*file)) {
          return std::nullopt;
        }
        report.unreadable = scan.defect();
        return report;
    }
  }
  report.header = scan.header();
  journalUserFile_ = report.header.settings.userFilePath;
  if (endsFinished(*file, scan)) {
    return std::nullopt;
  }
  // Read through once to know it unfinished, before anything is changed for it.
  std::uint32_t entries = 0;
  // The loop stops at an end mark or at the first entry that can't be read, so entries counts only
  // the readable ones before it.
  while (scan.nextEntry()) {
    ++entries;
  }
  if (scan.end() || entries == 0) {
    return std::nullopt;
  }

  // Tested only once the journal is known to be unfinished, so a finished one over another user
  // file raises nothing. It also comes before the log is begun.
  if (report.header.settings.userFilePath != settings_.userFilePath) {
    throw Failure(FailureKind::illegalFunctionCall, kOtherUserFile);
  }
  JournalReader reader(*file);
  reader.nextJournal();
  PutBackLog log(files_, clock_, PutBackLog::Kind::mend);
  log.begin(name, report.header);
  // Bounded by the count, so the reader never tries the torn bytes behind the last good entry, and
  // its offset marks where the kept copy has to stop.
  for (std::uint32_t i = 0; i < entries && reader.nextEntry(); ++i) {
    mendRecord(reader.entry(), log, report);
  }
  // The records must be durable before an end mark says they were mended; otherwise a power loss
  // could leave a torn record that no later mend would look at.
  users_.sync();
  log.finish();
  const JournalEnd end{entries, entries, JournalEnd::Way::mended};
  const std::int64_t size =
      keep(*file, reader.journalStart(), reader.offset(), JournalCodec::end(reader.seal(), end));
  // The journal is let go here because its name is emptied next, by markInPlace or by the caller.
  file.reset();
  if (!replacedAfter) {
    markInPlace(name, size);
  }
  return report;
}

void JournalMend::mendRecord(const JournalEntry& entry, PutBackLog& log, MendReport& report) {
  users_.readRecord(entry.recordNumber);
  const UserRecord::Bytes found = users_.record().bytes();
  // Filled before anything is stored into the record, so the report shows what the mend found, not
  // what it wrote.
  MendReport::Named named{entry, false, false, false, OwnedFields::of(found), {}};
  std::copy_n(found.begin(), named.nameNow.size(), named.nameNow.begin());
  // A record past the end of the file is not compared with the entry, as there are no whole bytes
  // to judge.
  if (users_.endOfFile()) {
    named.gone = true;
    ++report.conflicts;
    log.writeLine(PutBackLog::Line::gone, entry, found);
    report.named.push_back(named);
    return;
  }
  switch (matchEntry(entry, found)) {
    case EntryMatch::after:
      ++report.complete;
      log.writeLine(PutBackLog::Line::complete, entry, found);
      return;
    case EntryMatch::before:
      ++report.unchanged;
      log.writeLine(PutBackLog::Line::unchanged, entry, found);
      return;
    case EntryMatch::mix:
      // Only the owned fields are replaced in the image just read; the rest of the record goes
      // back as it was found.
      entry.after.storeInto(users_.record().bytes());
      // A write that returns false is counted as a conflict, not as mended, as for a record
      // already gone when read.
      if (users_.writeRecord(entry.recordNumber)) {
        named.mended = true;
        ++report.mended;
        log.writeLine(PutBackLog::Line::mended, entry, found);
      } else {
        named.gone = true;
        ++report.conflicts;
        log.writeLine(PutBackLog::Line::gone, entry, found);
      }
      break;
    case EntryMatch::other:
    case EntryMatch::otherUser:
      named.otherUser = matchEntry(entry, found) == EntryMatch::otherUser;
      ++report.conflicts;
      log.writeLine(PutBackLog::Line::conflict, entry, found);
      break;
  }
  report.named.push_back(named);
}

std::int64_t JournalMend::keep(SharedFile& file, std::int64_t from, std::int64_t to,
                               const std::string& end) {
  step_ = RunStep::keepJournal;
  const std::string kept = JournalFile::kKeptFileName;
  const std::int64_t size = to - from + static_cast<std::int64_t>(end.size());
  bool there = false;
  if (files_.exists(kept)) {
    const std::unique_ptr<SharedFile> keptFile = files_.openFixedReadOnly(kept);
    const std::int64_t length = keptFile->length();
    // The length test comes first so that the offset can't be negative. With a journal part of 500
    // bytes, an end of 40 and a kept file of 2540, the 540 bytes from 2000 on are compared.
    there = length >= size && sameBytes(*keptFile, length - size, file, from, size, end);
  }
  if (!there) {
    const std::unique_ptr<OutputFile> out = files_.openAppend(kept);
    copyRange(file, from, to - from, *out);
    out->write(end);
    out->close();
  }
  return size;
}

// The journal's own file is emptied for the copy, so the copy comes from the kept one.
void JournalMend::markInPlace(const std::string& name, std::int64_t size) {
  const std::unique_ptr<SharedFile> keptFile = files_.openFixedReadOnly(JournalFile::kKeptFileName);
  const std::int64_t length = keptFile->length();
  // This empties the journal, so keep must have returned first, and size must be its result: it
  // alone tells where the copy starts in the kept file.
  const std::unique_ptr<OutputFile> out = files_.createOutput(name);
  copyRange(*keptFile, length - size, size, *out);
  out->close();
}

}  // namespace ratiomon
