#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "files/journal_codec.h"
#include "platform/contracts/shared_file.h"

namespace ratiomon {

// Reads the journals a file holds, one after another, a piece at a time: positioned reads of up
// to 64 KiB, so that a journal of a night that changed a million records is never held whole.
// Reading stops at the end of the file or at the first piece that cannot be read; defect() then
// says why. Read failures raise Failure.
class JournalReader {
 public:
  // Reads from `from`, where a journal begins.
  explicit JournalReader(SharedFile& file, std::int64_t from = 0);

  // Reads the header of the next journal. False at the end of the file, and where no journal can
  // be read (defect()); a journal not read to its end mark is passed over first.
  bool nextJournal();

  // Reads the next entry of the journal. False at its end mark (end()) and where no entry can be
  // read (defect()).
  bool nextEntry();

  const JournalHeader& header() const { return header_; }
  std::uint32_t seal() const { return seal_; }
  const JournalEntry& entry() const { return entry_; }
  // The journal's end mark, once read.
  const std::optional<JournalEnd>& end() const { return end_; }
  // How many entries of the journal have been read.
  std::uint32_t entries() const { return entries_; }
  JournalDefect defect() const { return defect_; }
  // Where the journal begins in the file, and where the reading stands: right after the last
  // piece read.
  std::int64_t journalStart() const { return journalStart_; }
  std::int64_t offset() const { return offset_; }

 private:
  // The next piece, reading more of the file as it needs; an incomplete one at the end of the
  // file comes back as it is.
  JournalCodec::Piece next();

  SharedFile& file_;
  std::vector<std::uint8_t> buffer_;
  std::int64_t bufferStart_ = 0;  // the file offset of buffer_[0]
  std::int64_t offset_;
  std::int64_t journalStart_ = 0;
  bool inJournal_ = false;
  JournalHeader header_;
  std::uint32_t seal_ = 0;
  JournalEntry entry_;
  std::optional<JournalEnd> end_;
  std::uint32_t entries_ = 0;
  JournalDefect defect_ = JournalDefect::none;
};

}  // namespace ratiomon
