#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "files/journal_defect.h"
#include "files/journal_end.h"
#include "files/journal_entry.h"
#include "files/journal_header.h"

namespace ratiomon {

// The bytes of a journal, the same on every host: a header, entries of a fixed length, an end
// mark. Every number is big-endian and of a fixed size, every float is stored as its IEEE bits,
// and every piece ends in a CRC-32 of its bytes. Each entry's and the end mark's checksum also
// covers the header's (the journal's seal), so that a piece of another journal, a stale one left
// behind by a file emptied and written again among them, never passes for one of this
// journal's. Pure: encoding and decoding only, no I/O.
//
//   header  "RATIOJNL", format (2), kind (1), 0 (1), length of the whole header (4),
//           year (2), month, day, hour, minute, second (1 each), 0 (1),
//           user file length (8), volume (8), index high (8), index low (8),
//           minDownloads, leechLevel, restoreLevel, exemptLevel (4 each, IEEE single),
//           path, leech note, undone journal (each a length (2) and its bytes), CRC (4)
//   entry   'E', sequence from 0 (4), record number (4), name (16), fields before (44),
//           fields after (44), CRC (4) of the seal and the 113 bytes before it
//   end     'Z', entries (4), carried out (4), way (1), CRC (4) of the seal and the 10 bytes
//
// A file may hold several journals one after another (the kept journals of RATIOUNF.JNL).
class JournalCodec {
 public:
  static constexpr std::size_t kEntryLength = 117;
  static constexpr std::size_t kEndLength = 14;
  // The fixed part of a header, before its three texts and its CRC.
  static constexpr std::size_t kHeaderFixedLength = 72;
  // The longest text a header holds; a configuration line is shorter.
  static constexpr std::size_t kLongestText = 0xFFFF;

  // The header's bytes. Texts longer than kLongestText are cut there.
  static std::string header(const JournalHeader& header);

  // The seal of a header: its CRC, which the entries and the end mark carry on.
  static std::uint32_t sealOf(std::span<const std::uint8_t> headerBytes);

  static std::string entry(std::uint32_t seal, std::uint32_t sequence, const JournalEntry& entry);
  static std::string end(std::uint32_t seal, const JournalEnd& end);

  // One piece read from the start of some bytes.
  struct Piece {
    enum class Kind {
      header,
      entry,
      end,
      incomplete,  // the bytes end before the piece does; `length` is how many it needs
      defect,      // `defect` says why no piece can be read here
    };
    Kind kind = Kind::incomplete;
    std::size_t length = 0;  // the bytes the piece takes, or needs
    JournalHeader header;
    std::uint32_t seal = 0;  // of a header
    JournalEntry entry;
    JournalEnd end;
    JournalDefect defect = JournalDefect::none;
  };

  // The piece at the start of `bytes`. Without a seal it is the header that begins a journal;
  // with one, the entry numbered `sequence` or the end mark of the journal of that seal. An end
  // mark whose count of entries is not `sequence` is damaged.
  static Piece decode(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> seal,
                      std::uint32_t sequence);
};

}  // namespace ratiomon
