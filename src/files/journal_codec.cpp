/*
 * Turns the header, entries and end mark of a journal into bytes and back. Each piece closes with
 * a CRC, and the header's CRC is the seal that goes into the CRC of the entries and the end mark,
 * which ties them to that header. Decoding takes one piece from the start of the bytes given:
 * without a seal it expects a header, with one an entry or an end mark that fits the caller's
 * sequence number. A piece cut short comes back as incomplete with the length it needs, a wrong
 * one as a defect.
 */
#include "files/journal_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "files/crc32.h"

namespace ratiomon {

namespace {

constexpr std::string_view kMagic = "RATIOJNL";
constexpr std::uint8_t kEntryTag = 'E';
constexpr std::uint8_t kEndTag = 'Z';
// The magic fills bytes 0 to 7, the format 8 and 9, the kind 10, a zero byte 11 and the length 12
// to 15. Both offsets have to follow the order in which JournalCodec::header() writes.
constexpr std::size_t kFormatAt = 8;
constexpr std::size_t kLengthAt = 12;
constexpr std::size_t kCrcLength = 4;

// Where the CRC of a piece starts: after its journal's seal, for an entry or an end mark.
std::uint32_t startOf(std::optional<std::uint32_t> seal) {
  if (!seal) {
    return 0;
  }
  // The result serves as `previous` for the piece's own CRC, which thus equals the CRC of these
  // four seal bytes followed by the piece.
  const std::uint8_t bytes[] = {
      static_cast<std::uint8_t>(*seal >> 24), static_cast<std::uint8_t>(*seal >> 16),
      static_cast<std::uint8_t>(*seal >> 8), static_cast<std::uint8_t>(*seal)};
  return crc32(bytes);
}

// Bytes put down one at a time, most significant first, so that no host's byte order or word
// size reaches the file.
class Out {
 public:
  Out() = default;
  // For a piece of known length, built without growing.
  explicit Out(std::size_t length) { bytes_.reserve(length); }
  void u8(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  void u16(std::uint16_t value) { bigEndian(value, 2); }
  void u32(std::uint32_t value) { bigEndian(value, 4); }
  void u64(std::uint64_t value) { bigEndian(value, 8); }
  void single(float value) { u32(std::bit_cast<std::uint32_t>(value)); }
  void raw(std::span<const std::uint8_t> bytes) {
    bytes_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  void text(std::string_view text) {
    // A longer text is cut, not refused, which keeps the header within the `kLongestHeader` that
    // decodeHeader() accepts.
    const std::size_t length = std::min(text.size(), JournalCodec::kLongestText);
    u16(static_cast<std::uint16_t>(length));
    bytes_.append(text.substr(0, length));
  }
  // The CRC of everything so far, after `seal` when one is given.
  void crc(std::optional<std::uint32_t> seal) { u32(crc32(view(), startOf(seal))); }
  // Overwrites four bytes that must already have been written; it never makes the buffer longer.
  void patchU32(std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      bytes_[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    }
  }
  std::size_t size() const { return bytes_.size(); }
  std::span<const std::uint8_t> view() const {
    return {reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size()};
  }
  std::string take() { return std::move(bytes_); }

 private:
  // The low `count` bytes of `value`, the most significant first, appended at once.
  void bigEndian(std::uint64_t value, std::size_t count) {
    // `count` may be 8 at most. For 0x1234 and a count of 2 the shifts are 8 and 0, which puts
    // down 0x12, then 0x34.
    char bytes[8];
    for (std::size_t i = 0; i < count; ++i) {
      bytes[i] = static_cast<char>(value >> (8 * (count - 1 - i)));
    }
    bytes_.append(bytes, count);
  }

  std::string bytes_;
};

// Bytes taken one at a time, most significant first. Reading past the end is the caller's to
// rule out: every piece's length is known before its fields are read.
class In {
 public:
  explicit In(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t u8() { return bytes_[at_++]; }
  std::uint16_t u16() { return static_cast<std::uint16_t>((u8() << 8) | u8()); }
  std::uint32_t u32() {
    const std::uint32_t high = u16();
    return (high << 16) | u16();
  }
  std::uint64_t u64() {
    const std::uint64_t high = u32();
    return (high << 32) | u32();
  }
  float single() { return std::bit_cast<float>(u32()); }
  template <std::size_t N>
  void raw(std::array<std::uint8_t, N>& into) {
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), N, into.begin());
    at_ += N;
  }
  // A text of the header: false when its length runs past `limit`.
  bool text(std::string& into, std::size_t limit) {
    // The length field itself must fit before it is read, then the text it announces. With `at_`
    // 90 and a limit of 96, a length of 5 fails, since 92 + 5 is 97.
    if (at_ + 2 > limit) {
      return false;
    }
    const std::size_t length = u16();
    if (at_ + length > limit) {
      return false;
    }
    into.assign(reinterpret_cast<const char*>(bytes_.data() + at_), length);
    at_ += length;
    return true;
  }
  std::size_t at() const { return at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

std::uint32_t u32At(std::span<const std::uint8_t> bytes, std::size_t at) {
  In in(bytes.subspan(at, 4));
  return in.u32();
}

// Whether the last four bytes of `piece` are the CRC of the rest, after `seal` when given.
bool sound(std::span<const std::uint8_t> piece, std::optional<std::uint32_t> seal) {
  // The piece must hold at least the four CRC bytes, or this subtraction wraps round. The callers
  // check the length before they cut the piece.
  const std::size_t body = piece.size() - kCrcLength;
  return crc32(piece.first(body), startOf(seal)) == u32At(piece, body);
}

// `needed` counts from the start of the piece, not from the bytes already there. A header can ask
// twice: first for the 16 bytes that reach past its length field, then for its whole length.
JournalCodec::Piece incomplete(std::size_t needed) {
  JournalCodec::Piece piece;
  piece.kind = JournalCodec::Piece::Kind::incomplete;
  piece.length = needed;
  return piece;
}

JournalCodec::Piece defect(JournalDefect why) {
  JournalCodec::Piece piece;
  piece.kind = JournalCodec::Piece::Kind::defect;
  piece.defect = why;
  return piece;
}

// The shortest header has three empty texts, each still with its two-byte length; the longest has
// all three at `kLongestText`.
constexpr std::size_t kShortestHeader = JournalCodec::kHeaderFixedLength + 3 * 2 + kCrcLength;
constexpr std::size_t kLongestHeader =
    JournalCodec::kHeaderFixedLength + 3 * (2 + JournalCodec::kLongestText) + kCrcLength;

JournalCodec::Piece decodeHeader(std::span<const std::uint8_t> bytes) {
  // Only the bytes present are compared, so a file that stops after "RAT" is an incomplete header
  // and not a foreign file.
  const std::size_t known = std::min(bytes.size(), kMagic.size());
  if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(known),
                  kMagic.begin())) {
    return defect(JournalDefect::notAJournal);
  }
  if (bytes.size() < kLengthAt + 4) {
    return incomplete(kLengthAt + 4);
  }
  // The magic and the format stand where they are in every format, so that a later one is
  // known for what it is.
  const auto format = static_cast<std::uint16_t>((bytes[kFormatAt] << 8) | bytes[kFormatAt + 1]);
  // Decided before the length and the CRC are looked at, because a later format may have other
  // rules for them.
  if (format > JournalHeader::kFormat) {
    return defect(JournalDefect::laterFormat);
  }
  const std::uint32_t length = u32At(bytes, kLengthAt);
  // The CRC has not vouched for the length yet, so it is bounded first. Otherwise a damaged field
  // could make the caller wait for up to 4 GiB, or leave too few bytes for the fixed fields read
  // below.
  if (format == 0 || length < kShortestHeader || length > kLongestHeader) {
    return defect(JournalDefect::damaged);
  }
  if (bytes.size() < length) {
    return incomplete(length);
  }
  const std::span<const std::uint8_t> piece = bytes.first(length);
  if (!sound(piece, std::nullopt)) {
    return defect(JournalDefect::damaged);
  }

  JournalCodec::Piece result;
  result.kind = JournalCodec::Piece::Kind::header;
  result.length = length;
  // The stored CRC, just found to match, becomes the seal the caller passes in for the pieces that
  // follow.
  result.seal = u32At(piece, length - kCrcLength);
  JournalHeader& header = result.header;
  In in(piece);
  for (std::size_t i = 0; i < kMagic.size(); ++i) {
    in.u8();
  }
  header.format = in.u16();
  const std::uint8_t kind = in.u8();
  in.u8();
  in.u32();
  CalendarDate& date = header.written;
  date.year = in.u16();
  date.month = in.u8();
  date.day = in.u8();
  date.hour = in.u8();
  date.minute = in.u8();
  date.second = in.u8();
  in.u8();
  header.userFileLength = static_cast<std::int64_t>(in.u64());
  header.fileVolume = in.u64();
  header.fileIndexHigh = in.u64();
  header.fileIndexLow = in.u64();
  header.settings.minDownloads = in.single();
  header.settings.leechLevel = in.single();
  header.settings.restoreLevel = in.single();
  header.settings.exemptLevel = in.single();
  // The texts must end exactly where the CRC begins; bytes left over are damage as much as a text
  // that runs too far. The chain of tests also reads the three texts in the order they were
  // written, and stops at the first that fails.
  const std::size_t texts = length - kCrcLength;
  if ((kind != static_cast<std::uint8_t>(JournalHeader::Kind::run) &&
       kind != static_cast<std::uint8_t>(JournalHeader::Kind::undo)) ||
      !in.text(header.settings.userFilePath, texts) || !in.text(header.settings.leechNote, texts) ||
      !in.text(header.undoneJournal, texts) || in.at() != texts) {
    return defect(JournalDefect::damaged);
  }
  // The cast waits until `kind` has matched one of the two known values.
  header.kind = static_cast<JournalHeader::Kind>(kind);
  return result;
}

// Nothing when the piece of `length` bytes at the start of `bytes` is whole and sound in the
// journal of `seal`; otherwise the incomplete or damaged piece it is.
std::optional<JournalCodec::Piece> unsound(std::span<const std::uint8_t> bytes, std::size_t length,
                                           std::uint32_t seal) {
  if (bytes.size() < length) {
    return incomplete(length);
  }
  if (!sound(bytes.first(length), seal)) {
    return defect(JournalDefect::damaged);
  }
  return std::nullopt;
}

JournalCodec::Piece decodeEntry(std::span<const std::uint8_t> bytes, std::uint32_t seal,
                                std::uint32_t sequence) {
  // Past this point the whole entry is known to be there, so the reads below need no bounds
  // checks.
  if (const auto piece = unsound(bytes, JournalCodec::kEntryLength, seal)) {
    return *piece;
  }
  In in(bytes);
  in.u8();
  // An entry that is skipped, repeated or out of order has a correct CRC, and only its number
  // gives it away.
  if (in.u32() != sequence) {
    return defect(JournalDefect::damaged);
  }
  JournalCodec::Piece result;
  result.kind = JournalCodec::Piece::Kind::entry;
  result.length = JournalCodec::kEntryLength;
  result.entry.recordNumber = static_cast<std::int32_t>(in.u32());
  in.raw(result.entry.name);
  in.raw(result.entry.before.bytes);
  in.raw(result.entry.after.bytes);
  return result;
}

JournalCodec::Piece decodeEnd(std::span<const std::uint8_t> bytes, std::uint32_t seal,
                              std::uint32_t sequence) {
  if (const auto piece = unsound(bytes, JournalCodec::kEndLength, seal)) {
    return *piece;
  }
  In in(bytes);
  in.u8();
  JournalCodec::Piece result;
  result.kind = JournalCodec::Piece::Kind::end;
  result.length = JournalCodec::kEndLength;
  result.end.entries = in.u32();
  result.end.carriedOut = in.u32();
  const std::uint8_t way = in.u8();
  // With `sequence` 3 the mark must say 3 entries, of which 0 to 3 were carried out. The range
  // test on `way` comes before the cast, and takes the values of Way to run from 1 to `mended`
  // without a gap.
  if (result.end.entries != sequence || result.end.carriedOut > result.end.entries || way < 1 ||
      way > static_cast<std::uint8_t>(JournalEnd::Way::mended)) {
    return defect(JournalDefect::damaged);
  }
  result.end.way = static_cast<JournalEnd::Way>(way);
  return result;
}

}  // namespace

std::string JournalCodec::header(const JournalHeader& header) {
  Out out;
  for (const char c : kMagic) {
    out.u8(static_cast<std::uint8_t>(c));
  }
  out.u16(header.format);
  out.u8(static_cast<std::uint8_t>(header.kind));
  out.u8(0);
  out.u32(0);  // the length, once it is known
  const CalendarDate& date = header.written;
  out.u16(static_cast<std::uint16_t>(date.year));
  out.u8(static_cast<std::uint8_t>(date.month));
  out.u8(static_cast<std::uint8_t>(date.day));
  out.u8(static_cast<std::uint8_t>(date.hour));
  out.u8(static_cast<std::uint8_t>(date.minute));
  out.u8(static_cast<std::uint8_t>(date.second));
  out.u8(0);
  out.u64(static_cast<std::uint64_t>(header.userFileLength));
  out.u64(header.fileVolume);
  out.u64(header.fileIndexHigh);
  out.u64(header.fileIndexLow);
  out.single(header.settings.minDownloads);
  out.single(header.settings.leechLevel);
  out.single(header.settings.restoreLevel);
  out.single(header.settings.exemptLevel);
  out.text(header.settings.userFilePath);
  out.text(header.settings.leechNote);
  out.text(header.undoneJournal);
  // The length includes the CRC that is still to come: with three empty texts 78 bytes stand here
  // and the field gets 82. It has to be filled in before crc(), which covers it.
  out.patchU32(kLengthAt, static_cast<std::uint32_t>(out.size() + kCrcLength));
  out.crc(std::nullopt);
  return out.take();
}

std::uint32_t JournalCodec::sealOf(std::span<const std::uint8_t> headerBytes) {
  // Takes the bytes of a whole header, CRC included, and reads the seal without checking it.
  return u32At(headerBytes, headerBytes.size() - kCrcLength);
}

std::string JournalCodec::entry(std::uint32_t seal, std::uint32_t sequence,
                                const JournalEntry& entry) {
  // A field added here must also go into `kEntryLength` and, at the same place, into
  // decodeEntry(), which looks for the CRC in the last four bytes of that length.
  Out out(kEntryLength);
  out.u8(kEntryTag);
  out.u32(sequence);
  out.u32(static_cast<std::uint32_t>(entry.recordNumber));
  out.raw(entry.name);
  out.raw(entry.before.bytes);
  out.raw(entry.after.bytes);
  out.crc(seal);
  return out.take();
}

std::string JournalCodec::end(std::uint32_t seal, const JournalEnd& end) {
  Out out;
  out.u8(kEndTag);
  out.u32(end.entries);
  out.u32(end.carriedOut);
  out.u8(static_cast<std::uint8_t>(end.way));
  // Comes last, since it covers what has been written so far, the tag included.
  out.crc(seal);
  return out.take();
}

JournalCodec::Piece JournalCodec::decode(std::span<const std::uint8_t> bytes,
                                         std::optional<std::uint32_t> seal,
                                         std::uint32_t sequence) {
  if (!seal) {
    return decodeHeader(bytes);
  }
  if (bytes.empty()) {
    // One byte is enough to tell an entry from an end mark; the decoder for that tag then asks for
    // the full length.
    return incomplete(1);
  }
  switch (bytes[0]) {
    case kEntryTag:
      return decodeEntry(bytes, *seal, sequence);
    case kEndTag:
      return decodeEnd(bytes, *seal, sequence);
    default:
      return defect(JournalDefect::damaged);
  }
}

}  // namespace ratiomon
