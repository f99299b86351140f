/*
 * Writes one journal front to back; begin() must come first, as it opens the file and sets the
 * seal that goes into the checksum of each later piece.
 */
#include "files/journal_file.h"

#include "files/journal_codec.h"

namespace ratiomon {

void JournalFile::begin(const JournalHeader& header) {
  file_ = files_.createOutput(name_);
  file_->sync();
  const std::string bytes = JournalCodec::header(header);
  seal_ = JournalCodec::sealOf({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  entries_ = 0;
  file_->write(bytes);
}

void JournalFile::add(const JournalEntry& entry) {
  file_->write(JournalCodec::entry(seal_, entries_, entry));
  // Counted after encoding, so sequences start at 0 and the end mark's count equals the next
  // sequence, as decode() demands.
  ++entries_;
}

void JournalFile::sync() {
  file_->sync();
}

void JournalFile::finish(std::uint32_t carriedOut) {
  file_->write(
      JournalCodec::end(seal_, JournalEnd{entries_, carriedOut, JournalEnd::Way::finished}));
  file_->close();
  file_.reset();
}

}  // namespace ratiomon
