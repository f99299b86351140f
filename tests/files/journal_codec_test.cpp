/*
 * Pins down the byte form of a journal and what a reader makes of good, cut and altered bytes. The
 * helpers build fixed samples and join them as the codec demands: the header first, then the seal
 * computed from it, then entries and an end mark that both need that seal. Most tests then read
 * such a string back, whole or changed, and compare the journals, entries and defect found with
 * what went in. The others hold the codec to literal bytes and known checksums, so that writer and
 * reader cannot drift together unnoticed.
 */
#include "files/journal_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "files/crc32.h"
#include "support/journal_bytes.h"

namespace ratiomon {
namespace {

using Reading = testing::JournalBytes;

// A view, not a copy: the text must outlive the span. A temporary passed here lasts until the end
// of the full expression, which is enough for a nested call but not for a stored span.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The values are chosen to expose lossy coding: a path with bytes outside printable ASCII, a
// negative zero, a length just past what 32 signed bits hold, and a volume number whose eight
// bytes all differ, so that a swapped order shows.
JournalHeader sampleHeader() {
  JournalHeader header;
  header.kind = JournalHeader::Kind::run;
  header.written = CalendarDate{7, 4, 1996, 4, 30, 59};
  header.settings.userFilePath = std::string("D:\\BBS\\USERS.DAT \x8E\x01", 19);
  header.settings.leechNote = "UPLOAD TO RAISE YOUR ACCESS";
  header.settings.minDownloads = -1.5f;
  header.settings.leechLevel = 10.5f;
  header.settings.restoreLevel = 1e30f;
  header.settings.exemptLevel = -0.0f;
  header.userFileLength = (std::int64_t{1} << 31) + 585;
  header.fileVolume = 0x0102030405060708u;
  header.fileIndexHigh = 0;
  header.fileIndexLow = 0xFFFFFFFFFFFFFFFFu;
  return header;
}

// The content follows from the record number alone, so a test can rebuild the entry it expects.
// For record 1 the name starts with 'B' and the first byte of `before` is 7; for record 300 that
// byte is 2100 cut to eight bits, 52. Names repeat every 26 records, but the record number still
// tells them apart.
JournalEntry sampleEntry(std::int32_t record) {
  JournalEntry entry;
  entry.recordNumber = record;
  for (std::size_t i = 0; i < entry.name.size(); ++i) {
    entry.name[i] = static_cast<std::uint8_t>('A' + (record + static_cast<int>(i)) % 26);
  }
  for (std::size_t i = 0; i < OwnedFields::kLength; ++i) {
    entry.before.bytes[i] = static_cast<std::uint8_t>(record * 7 + static_cast<int>(i));
    entry.after.bytes[i] = static_cast<std::uint8_t>(255 - i);
  }
  return entry;
}

// A journal of `entries` entries, finished when `end` is given.
std::string journal(const JournalHeader& header, int entries, std::optional<JournalEnd> end) {
  std::string bytes = JournalCodec::header(header);
  // The seal comes from the finished header, so the header must be complete before any entry or
  // end mark is made.
  const std::uint32_t seal = JournalCodec::sealOf(bytesOf(bytes));
  for (int i = 0; i < entries; ++i) {
    // The position in the journal counts from 0, the sample's record number from 1.
    bytes += JournalCodec::entry(seal, static_cast<std::uint32_t>(i), sampleEntry(i + 1));
  }
  if (end) {
    bytes += JournalCodec::end(seal, *end);
  }
  return bytes;
}

Reading read(const std::string& bytes) {
  return Reading::read(bytes);
}

// Each field is compared by itself, and without stopping, so that one run names all that differ. A
// field added to the header needs a line here, or the round trip will not notice its loss.
void expectSameHeader(const JournalHeader& a, const JournalHeader& b) {
  EXPECT_EQ(a.format, b.format);
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.written.year, b.written.year);
  EXPECT_EQ(a.written.month, b.written.month);
  EXPECT_EQ(a.written.day, b.written.day);
  EXPECT_EQ(a.written.hour, b.written.hour);
  EXPECT_EQ(a.written.minute, b.written.minute);
  EXPECT_EQ(a.written.second, b.written.second);
  EXPECT_EQ(a.settings.userFilePath, b.settings.userFilePath);
  EXPECT_EQ(a.settings.leechNote, b.settings.leechNote);
  // Bit for bit: a negative zero stays one.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(a.settings.minDownloads),
            std::bit_cast<std::uint32_t>(b.settings.minDownloads));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(a.settings.leechLevel),
            std::bit_cast<std::uint32_t>(b.settings.leechLevel));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(a.settings.restoreLevel),
            std::bit_cast<std::uint32_t>(b.settings.restoreLevel));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(a.settings.exemptLevel),
            std::bit_cast<std::uint32_t>(b.settings.exemptLevel));
  EXPECT_EQ(a.userFileLength, b.userFileLength);
  EXPECT_EQ(a.fileVolume, b.fileVolume);
  EXPECT_EQ(a.fileIndexHigh, b.fileIndexHigh);
  EXPECT_EQ(a.fileIndexLow, b.fileIndexLow);
  EXPECT_EQ(a.undoneJournal, b.undoneJournal);
}

// Known answers of zip's CRC-32, each of whole eight-byte blocks, a tail, or both, and each
// continued over two pieces split at every place.
TEST(JournalCodecTest, Crc32IsTheOneOfZipAndContinuesOverPieces) {
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) {
    everyByte += static_cast<char>(byte);
  }
  // With blocks of eight bytes, the 9-byte text is one block and a tail of 1, the 43-byte one five
  // blocks and a tail of 3, and the 32 and 256 bytes are whole blocks only.
  const struct {
    std::string bytes;
    std::uint32_t crc;
  } cases[] = {
      {"", 0u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(32, '\0'), 0x190A55ADu},
      {everyByte, 0x29058C73u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(crc32(bytesOf(c.bytes)), c.crc);
    for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
      // The inner call's result is the start value for the rest. A split at 0 continues from the
      // CRC of nothing, which is 0, and a split at the end must hand the first piece's CRC back
      // unchanged.
      EXPECT_EQ(crc32(bytesOf(c.bytes.substr(split)), crc32(bytesOf(c.bytes.substr(0, split)))),
                c.crc)
          << "split at " << split;
    }
  }
}

// The same bytes on every host: numbers big-endian at fixed places, whatever the host's byte
// order and word size.
TEST(JournalCodecTest, TheBytesAreFixedWhateverTheHost) {
  JournalHeader header;
  header.written = CalendarDate{12, 31, 2038, 23, 59, 58};
  header.settings.userFilePath = "U";
  header.settings.leechLevel = 10;
  header.userFileLength = 0x0102030405;
  const std::string bytes = JournalCodec::header(header);
  // Beyond the fixed part stand the path's one character, a two-byte length for each of three
  // texts, and the four bytes of the checksum.
  ASSERT_EQ(bytes.size(), JournalCodec::kHeaderFixedLength + 1 + 3 * 2 + 4);
  // The mask undoes sign extension: where char is signed, a byte such as 0xF6 would otherwise turn
  // into a huge unsigned number.
  const auto at = [&bytes](std::size_t i) { return static_cast<unsigned>(bytes[i] & 0xFF); };
  EXPECT_EQ(bytes.substr(0, 8), "RATIOJNL");
  EXPECT_EQ(at(8) << 8 | at(9), 1u) << "the format";
  EXPECT_EQ(at(10), 1u) << "a run's journal";
  // One byte can equal the whole length only because this header is shorter than 256 bytes; a
  // longer sample would need the higher bytes too.
  EXPECT_EQ(at(15), bytes.size()) << "the header's length";
  EXPECT_EQ(at(16) << 8 | at(17), 2038u);
  EXPECT_EQ(at(18), 12u);
  EXPECT_EQ(at(19), 31u);
  EXPECT_EQ(at(20), 23u);
  EXPECT_EQ(at(21), 59u);
  EXPECT_EQ(at(22), 58u);
  // The length is given explicitly because the literal holds zero bytes, at which a plain C string
  // would end.
  EXPECT_EQ(bytes.substr(24, 8), std::string("\0\0\0\x01\x02\x03\x04\x05", 8));
  // 10 is 1.25 times 2 to the 3rd: the biased exponent 130 and the fraction .25 give 0x41200000.
  EXPECT_EQ(bytes.substr(60, 4), std::string("\x41\x20\0\0", 4)) << "leechLevel 10 as IEEE bits";
  EXPECT_EQ(bytes.substr(72, 3), std::string("\0\x01U", 3));
  // The seal is the checksum over the header without its own last four bytes.
  EXPECT_EQ(JournalCodec::sealOf(bytesOf(bytes)),
            crc32(bytesOf(bytes.substr(0, bytes.size() - 4))));

  JournalEntry entry;
  entry.recordNumber = 0x01020304;
  // Index and record number have different bytes, so the two fields cannot be mistaken for each
  // other in the comparison below.
  const std::string piece = JournalCodec::entry(0xAABBCCDDu, 0x00000102u, entry);
  ASSERT_EQ(piece.size(), JournalCodec::kEntryLength);
  EXPECT_EQ(piece.substr(0, 9), std::string("E\0\0\x01\x02\x01\x02\x03\x04", 9));
  const std::string seal("\xAA\xBB\xCC\xDD", 4);
  // The seal is not stored in the entry, but its four big-endian bytes go into the checksum ahead
  // of the entry's 113. That ties an entry to its own journal.
  const std::uint32_t sum = crc32(bytesOf(piece.substr(0, 113)), crc32(bytesOf(seal)));
  EXPECT_EQ(piece.substr(113),
            std::string({static_cast<char>(sum >> 24), static_cast<char>(sum >> 16),
                         static_cast<char>(sum >> 8), static_cast<char>(sum)}));

  // The mark is 'Z', two four-byte numbers and one byte for the way the run ended, here 2 for
  // `mended`.
  const std::string end = JournalCodec::end(0, JournalEnd{3, 2, JournalEnd::Way::mended});
  ASSERT_EQ(end.size(), JournalCodec::kEndLength);
  EXPECT_EQ(end.substr(0, 10), std::string("Z\0\0\0\x03\0\0\0\x02\x02", 10));
}

TEST(JournalCodecTest, WhatIsWrittenIsReadBack) {
  JournalHeader undo = sampleHeader();
  undo.kind = JournalHeader::Kind::undo;
  undo.undoneJournal = "logs/2027-01-03.JNL";
  // 40000 is more than a signed 16-bit number holds, so a length field read as signed would fail
  // here.
  undo.settings.leechNote = std::string(40000, 'N');
  // No entries puts the end mark right behind the header; 300 entries push the index past 255,
  // into its second byte.
  const JournalEnd ends[] = {{0, 0, JournalEnd::Way::finished},
                             {5, 3, JournalEnd::Way::mended},
                             {300, 300, JournalEnd::Way::finished}};
  for (const JournalEnd& end : ends) {
    SCOPED_TRACE(std::to_string(end.entries) + " entries");
    for (const JournalHeader& header : {sampleHeader(), undo}) {
      const Reading reading = read(journal(header, static_cast<int>(end.entries), end));
      ASSERT_EQ(reading.journals.size(), 1u);
      EXPECT_EQ(reading.defect, JournalDefect::none);
      expectSameHeader(reading.journals[0].header, header);
      ASSERT_EQ(reading.journals[0].entries.size(), end.entries);
      for (std::size_t i = 0; i < end.entries; ++i) {
        EXPECT_TRUE(reading.journals[0].entries[i] == sampleEntry(static_cast<std::int32_t>(i) + 1))
            << i;
      }
      EXPECT_EQ(reading.journals[0].end, end);
    }
  }
}

// The second journal has its own header and therefore its own seal, and its entry indexes start at
// 0 again. The reader has to take up both anew after an end mark.
TEST(JournalCodecTest, JournalsOneAfterAnotherAreReadInTurn) {
  JournalHeader second = sampleHeader();
  second.written.day = 5;
  const std::string bytes = journal(sampleHeader(), 2, JournalEnd{2, 2}) +
                            journal(second, 1, JournalEnd{1, 0, JournalEnd::Way::mended});
  const Reading reading = read(bytes);
  ASSERT_EQ(reading.journals.size(), 2u);
  EXPECT_EQ(reading.defect, JournalDefect::none);
  EXPECT_EQ(reading.journals[0].entries.size(), 2u);
  EXPECT_EQ(reading.journals[1].header.written.day, 5);
  EXPECT_EQ(reading.journals[1].end, (JournalEnd{1, 0, JournalEnd::Way::mended}));
}

// Cut after any byte: every entry read is one that was written whole, and the cut is told
// for what it is.
TEST(JournalCodecTest, AJournalCutShortAtAnyByteGivesItsWholeEntriesOnly) {
  const std::string whole = journal(sampleHeader(), 3, JournalEnd{3, 3});
  const std::size_t header = JournalCodec::header(sampleHeader()).size();
  for (std::size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE("the first " + std::to_string(length) + " bytes");
    const Reading reading = read(whole.substr(0, length));
    // An empty file is no defect, just no journals. Any other cut leaves the journal without a
    // complete end mark, even one that falls exactly between two entries.
    EXPECT_EQ(reading.defect, length == 0 ? JournalDefect::none : JournalDefect::truncated);
    if (length < header) {
      EXPECT_TRUE(reading.journals.empty());
      continue;
    }
    ASSERT_EQ(reading.journals.size(), 1u);
    // The division drops a partly written entry. An entry is 117 bytes, so a cut 250 bytes behind
    // the header gives 250 / 117 = 2. The bound of 3 below keeps bytes of the end mark from
    // counting as an entry.
    const std::size_t wholeEntries = (length - header) / JournalCodec::kEntryLength;
    EXPECT_EQ(reading.journals[0].entries.size(), std::min<std::size_t>(wholeEntries, 3));
    EXPECT_FALSE(reading.journals[0].end);
  }
}

// CRC-32 finds every change of one byte: each byte of a finished journal is changed in turn,
// and the reading stops there, taking nothing that was changed.
TEST(JournalCodecTest, AChangedByteAnywhereStopsTheReadingThere) {
  const std::string whole = journal(sampleHeader(), 2, JournalEnd{2, 2});
  const std::size_t header = JournalCodec::header(sampleHeader()).size();
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // The lowest bit, the highest bit and all bits; XOR with a value other than 0 changes the byte
    // for certain.
    for (const unsigned char flip : {0x01, 0x80, 0xFF}) {
      SCOPED_TRACE("byte " + std::to_string(i) + " ^ " + std::to_string(flip));
      std::string changed = whole;
      changed[i] = static_cast<char>(changed[i] ^ flip);
      const Reading reading = read(changed);
      // Which defect is reported depends on the byte that was hit, so only its presence is checked
      // here.
      EXPECT_NE(reading.defect, JournalDefect::none);
      // Entries ahead of the changed one still count: a change 120 bytes behind the header lies in
      // the second entry, so one is read. A change in the end mark leaves both entries but no end.
      const std::size_t entriesBefore =
          i < header ? 0 : std::min<std::size_t>((i - header) / JournalCodec::kEntryLength, 2);
      // Nothing in a journal can be read without a sound header, so not even an empty journal is
      // given.
      if (i < header) {
        EXPECT_TRUE(reading.journals.empty());
        continue;
      }
      ASSERT_EQ(reading.journals.size(), 1u);
      EXPECT_EQ(reading.journals[0].entries.size(), entriesBefore);
      EXPECT_FALSE(reading.journals[0].end);
    }
  }
}

TEST(JournalCodecTest, EachDefectIsToldForWhatItIs) {
  const std::string whole = journal(sampleHeader(), 1, JournalEnd{1, 1});
  const std::size_t header = JournalCodec::header(sampleHeader()).size();
  JournalHeader other = sampleHeader();
  other.written.second = 0;
  const std::string otherJournal = journal(other, 1, JournalEnd{1, 1});

  std::string later = whole;
  // Only the low byte of the format changes and the header's checksum is left stale. The reader
  // must therefore judge the format before the checksum, or a later format would be reported as
  // damage.
  later[9] = 2;
  std::string earliest = whole;
  earliest[9] = 0;
  // An entry of another journal in the place of this one's: its checksum carries the other
  // journal's seal.
  std::string foreign = whole;
  // Both journals hold the same entry at the same index, so the piece put in differs from the one
  // it replaces in its checksum alone.
  foreign.replace(header, JournalCodec::kEntryLength,
                  otherJournal.substr(
                      otherJournal.size() - JournalCodec::kEndLength - JournalCodec::kEntryLength,
                      JournalCodec::kEntryLength));
  // An end mark that counts another number of entries than stand before it.
  const std::uint32_t seal = JournalCodec::sealOf(bytesOf(whole.substr(0, header)));
  // The mark is made with the right seal, so its checksum holds and only the count of 2 after one
  // entry gives it away.
  const std::string miscounted =
      whole.substr(0, header + JournalCodec::kEntryLength) + JournalCodec::end(seal, {2, 1});
  // The bytes of a page that never reached the disk.
  const std::string zeros = whole.substr(0, header) + std::string(JournalCodec::kEntryLength, '\0');

  struct Case {
    const char* what;
    std::string bytes;
    JournalDefect defect;
    std::size_t journals;
  };
  // The text file shares its first five letters with a journal's opening "RATIOJNL", so a check of
  // fewer bytes would take it for one. A journal whose header was read still counts when what
  // follows is bad, hence the 1s; the 20 bytes in the last case are less than a header and add
  // none.
  const Case cases[] = {
      {"a later format", later, JournalDefect::laterFormat, 0},
      {"format 0", earliest, JournalDefect::damaged, 0},
      {"a text file", "RATIOMON.LOG - KEST LEECH CHECKER\r\n", JournalDefect::notAJournal, 0},
      {"a page of zeros", std::string(4096, '\0'), JournalDefect::notAJournal, 0},
      {"another journal's entry", foreign, JournalDefect::damaged, 1},
      {"a miscounting end mark", miscounted, JournalDefect::damaged, 1},
      {"zeros where an entry was", zeros, JournalDefect::damaged, 1},
      {"bytes after the end mark", whole + "x", JournalDefect::damaged, 1},
      {"half a journal after a whole one", whole + whole.substr(0, 20), JournalDefect::truncated,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reading reading = read(c.bytes);
    EXPECT_EQ(reading.defect, c.defect);
    EXPECT_EQ(reading.journals.size(), c.journals);
  }
}

}  // namespace
}  // namespace ratiomon
