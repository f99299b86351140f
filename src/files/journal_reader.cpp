/*
 * Walks a file of journals by decoding one piece at a time from a buffer that is refilled at the
 * current offset. nextJournal() reads a header and takes its seal, which nextEntry() then needs to
 * decode the entries and the end mark. The offset moves only past a piece that was decoded, and a
 * defect, once set, stops both methods for good.
 */
#include "files/journal_reader.h"

#include <algorithm>

namespace ratiomon {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

}  // namespace

JournalReader::JournalReader(SharedFile& file, std::int64_t from)
    : file_(file), bufferStart_(from), offset_(from) {}

JournalCodec::Piece JournalReader::next() {
  for (;;) {
    const auto at = static_cast<std::size_t>(offset_ - bufferStart_);
    const std::span<const std::uint8_t> held =
        at <= buffer_.size() ? std::span<const std::uint8_t>(buffer_).subspan(at)
                             : std::span<const std::uint8_t>();
    const JournalCodec::Piece piece =
        JournalCodec::decode(held, inJournal_ ? std::optional(seal_) : std::nullopt, entries_);
    if (piece.kind != JournalCodec::Piece::Kind::incomplete) {
      return piece;
    }
    // Read again from here, at least what the piece needs.
    std::vector<std::uint8_t> more(std::max(kPiece, piece.length));
    const std::size_t got = file_.readAt(offset_, more);
    more.resize(got);
    // The read starts at offset_ again, so it also fetches the bytes already held, and only a
    // longer result is progress. With 17 bytes held of an entry's 117, getting 17 again means the
    // file ends here, and the loop must stop.
    const bool grew = got > held.size();
    buffer_ = std::move(more);
    bufferStart_ = offset_;
    if (!grew) {
      return piece;
    }
  }
}

bool JournalReader::nextJournal() {
  // Skipped entries are still decoded and checked, so a defect among them also keeps the next
  // journal from being read.
  while (inJournal_ && defect_ == JournalDefect::none && nextEntry()) {
  }
  if (defect_ != JournalDefect::none) {
    return false;
  }
  inJournal_ = false;
  end_.reset();
  entries_ = 0;
  journalStart_ = offset_;
  const JournalCodec::Piece piece = next();
  switch (piece.kind) {
    case JournalCodec::Piece::Kind::header:
      header_ = piece.header;
      seal_ = piece.seal;
      offset_ += static_cast<std::int64_t>(piece.length);
      inJournal_ = true;
      return true;
    case JournalCodec::Piece::Kind::incomplete:
      // Nothing at all is the end of the file; part of a header is a journal cut short.
      if (offset_ - bufferStart_ < static_cast<std::int64_t>(buffer_.size())) {
        defect_ = JournalDefect::truncated;
      }
      return false;
    default:
      // Bytes that do not begin as a journal are notAJournal only at offset 0; at a later offset
      // they count as damage.
      defect_ = piece.defect == JournalDefect::notAJournal && journalStart_ > 0
                    ? JournalDefect::damaged
                    : piece.defect;
      return false;
  }
}

bool JournalReader::nextEntry() {
  if (!inJournal_ || end_ || defect_ != JournalDefect::none) {
    return false;
  }
  const JournalCodec::Piece piece = next();
  switch (piece.kind) {
    case JournalCodec::Piece::Kind::entry:
      entry_ = piece.entry;
      ++entries_;
      offset_ += static_cast<std::int64_t>(piece.length);
      return true;
    case JournalCodec::Piece::Kind::end:
      end_ = piece.end;
      offset_ += static_cast<std::int64_t>(piece.length);
      inJournal_ = false;
      return false;
    case JournalCodec::Piece::Kind::incomplete:
      // Even with no bytes left this is a defect, because the end mark has not been read.
      defect_ = JournalDefect::truncated;
      return false;
    default:
      defect_ = piece.defect;
      return false;
  }
}

}  // namespace ratiomon
